// SPDX-License-Identifier: MIT
// Check: the plugin asks the service, with what the fields show now; the answer comes back as a
// sendToPropertyInspector message.
(function (Q) {
  'use strict';

  const S = Q.services;
  const button = document.getElementById('check');
  const result = document.getElementById('check_result');
  // Set when the last check went to another address than the saved key's, which it went without.
  let keyLeftBehind = false;

  function clear() {
    if (result === null)
      return;
    result.textContent = '';
    result.className = 'check-result';
  }

  function showResult(answer) {
    if (result === null)
      return;
    const error = Q.asText(answer.error);
    if (typeof answer.models === 'number' && error === '') {
      result.textContent = Q.text(answer.models === 1 ? 'connected_one' : 'connected_many', { count: answer.models });
      result.className = 'check-result ok';
    } else {
      result.textContent = error !== '' ? error : Q.text('check_failed');
      result.className = 'check-result failed';
    }
    // The plugin sends a saved key only to the address it was saved with.
    if (answer.key_withheld === true || keyLeftBehind) {
      const note = document.createElement('span');
      note.className = 'check-note';
      note.textContent = Q.text('key_withheld');
      result.append(note);
    }
    button.disabled = false;
  }

  function check() {
    Q.secrets.sendAll();
    const field = function (id) { return document.getElementById(id).value.trim(); };
    const editedId = Q.editor.editedId();
    const question = { check: S.OPENAI, service_id: editedId, openai_base_url: field('openai_base_url') };
    // An empty field over a key the keychain holds leaves the key to the plugin; but a saved key
    // goes only to the address it was saved with, which the check is about to change.
    const saved = S.serviceById(Q.store.services(), editedId);
    const marked = Q.store.isMarked(editedId);
    keyLeftBehind = field('openai_api_key') === '' && saved !== undefined
      && (marked || S.serviceSecret(saved) !== '')
      && S.addressOf(field('openai_base_url')) !== S.addressOf(saved.base_url);
    if (field('openai_api_key') !== '' || !marked || !Q.secrets.usable() || keyLeftBehind)
      question.openai_api_key = field('openai_api_key');
    Q.store.whenSaved(function () { Q.host.toPlugin(question); });
    Q.store.flush();
    if (!Q.store.asking())
      Q.store.save();
    button.disabled = true;
    result.textContent = Q.text('checking');
    result.className = 'check-result';
  }

  function init() {
    if (button !== null)
      button.addEventListener('click', check);
  }

  Q.check = { init, clear, showResult };
})(window.Quillvane = window.Quillvane || {});
