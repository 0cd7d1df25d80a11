// SPDX-License-Identifier: MIT
// The plugin's question about a token a key brought, { id, service, name } (empty: none waits),
// never the token itself; the page's answer goes back as { id, service, answer: 'use' | 'discard' }.
(function (Q) {
  'use strict';

  const KEY_TOKEN = 'key_token';
  const box = document.getElementById('key_token');
  const question = document.getElementById('key_token_question');
  // As the plugin last asked it; null: none.
  let asked = null;

  // The service is named as the list names it now; one the list does not hold yet (Use adds it),
  // as the plugin named it.
  function show() {
    if (box === null)
      return;
    box.hidden = asked === null;
    if (asked === null)
      return;
    const service = Q.services.serviceById(Q.store.services(), asked.service);
    const name = service ? Q.editor.serviceName(service) : Q.asText(asked.name).trim() || 'Quillvane';
    question.textContent = Q.text('key_token_question', { service: name });
  }

  function ask(incoming) {
    asked = typeof incoming.id === 'number' && typeof incoming.service === 'string' ? incoming : null;
    show();
  }

  // The plugin says what waits next once it has the answer.
  function answer(word) {
    if (asked === null)
      return;
    Q.host.toPlugin({ [KEY_TOKEN]: { id: asked.id, service: asked.service, answer: word } });
    asked = null;
    show();
  }

  function init() {
    if (box === null)
      return;
    document.getElementById('key_token_use').addEventListener('click', function () { answer('use'); });
    document.getElementById('key_token_discard').addEventListener('click', function () { answer('discard'); });
  }

  Q.keyToken = { KEY_TOKEN, init, show, ask };
})(window.Quillvane = window.Quillvane || {});
