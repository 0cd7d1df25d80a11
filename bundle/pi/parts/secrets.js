// SPDX-License-Identifier: MIT
// The secret of the service being edited, a field for each kind (the Quillvane token, an API
// key). It goes to the plugin over the page's own connection, never into any settings, with the
// id of the service it was typed for; the plugin keeps it in the system keychain (where there is
// none, in the service's entry of the global settings). Neither goes to the console: hosts keep
// console output in their logs.
(function (Q) {
  'use strict';

  const S = Q.services;
  const SAVED_MASK = '\u2022'.repeat(8);
  const secrets = ['api_token', 'openai_api_key'].map(function (id) {
    return {
      field: document.getElementById(id),
      store: document.getElementById(id + '_store'),
      placeholder: '',
      edited: false,
      revealed: false,
      save: null,
      sendLater: null,
      serviceId: '',
    };
  }).filter(function (secret) { return secret.field !== null; });
  // { keychain: 'reading' | 'usable' | 'unusable', reason }, as the plugin last said.
  let secretStore = null;

  function unusableKeychain() {
    return secretStore !== null && secretStore.keychain === 'unusable';
  }

  // A secret the keychain holds is never on the page unless the user asks for it with Show; one
  // the global settings still hold (no keychain, or not moved yet) shows as before.
  function showSecret(secret, service) {
    const marked = service !== undefined && Q.store.isMarked(service.id) && !unusableKeychain();
    // Said once, by the line below the field; the field shows that it holds one.
    secret.field.placeholder = marked ? SAVED_MASK : secret.placeholder;
    if (!secret.edited && !Q.isEditing(secret.field) && !secret.revealed)
      secret.field.value = marked || service === undefined ? '' : S.serviceSecret(service);
    if (secret.store === null)
      return;
    if (unusableKeychain()) {
      secret.store.textContent = Q.text('keychain_unusable', { reason: Q.asText(secretStore.reason) });
      secret.store.className = 'hint store unusable';
    } else {
      secret.store.textContent = marked ? Q.text('keychain_saved') : '';
      secret.store.className = 'hint store';
    }
  }

  function show(service) {
    for (const secret of secrets)
      showSecret(secret, service);
  }

  function showEdited() {
    show(S.serviceById(Q.store.services(), Q.editor.editedId()));
  }

  // The plugin forgets a service's secret when its address or kind changes: one typed for the
  // new address goes after it (now: the page is going away and has written what it could).
  function send(secret, now = false) {
    secret.save.cancel();
    if (!secret.edited)
      return;
    if (!now && Q.editor.destinationEdited(secret.serviceId)) {
      Q.store.whenSaved(secret.sendLater);
      Q.store.flush();
      return;
    }
    secret.edited = false;
    secret.revealed = false;
    Q.host.toPlugin({ secret: secret.serviceId, value: secret.field.value.trim() });
  }

  function sendAll(now = false) {
    for (const secret of secrets)
      send(secret, now);
  }

  // What the fields hold leaves with the service they were shown or typed for.
  function leave() {
    for (const secret of secrets) {
      send(secret);
      if (secret.revealed) {
        secret.revealed = false;
        secret.field.value = '';
      }
    }
  }

  // The service's kind changed: nothing typed or shown for it goes anywhere.
  function forgetTyped() {
    for (const secret of secrets) {
      secret.save.cancel();
      secret.field.value = '';
      secret.edited = false;
      secret.revealed = false;
    }
  }

  function showRevealed(revealed) {
    if (revealed.secret !== Q.editor.editedId())
      return;
    for (const secret of secrets) {
      if (secret.edited || secret.field.type !== 'text' || secret.field.value !== '' || secret.field.closest('[hidden]'))
        continue;
      secret.field.value = Q.asText(revealed.value);
      secret.revealed = true;
    }
  }

  function showSecretStore(store) {
    secretStore = store;
    showEdited();
  }

  // Show asks the plugin for a secret the keychain holds; Hide takes it off the page again.
  function toggle(field, button) {
    const visible = field.type === 'password';
    field.type = visible ? 'text' : 'password';
    button.textContent = Q.text(visible ? 'hide' : 'show');
    button.setAttribute('aria-pressed', visible ? 'true' : 'false');
    const secret = secrets.find(function (candidate) { return candidate.field === field; });
    if (!secret)
      return;
    const editedId = Q.editor.editedId();
    if (visible && field.value === '' && !secret.edited && Q.store.isMarked(editedId))
      Q.host.toPlugin({ reveal: editedId });
    if (!visible && secret.revealed && !secret.edited) {
      secret.revealed = false;
      field.value = '';
    }
  }

  // The placeholders as the page's language writes them, shown where no secret is saved.
  function rememberPlaceholders() {
    for (const secret of secrets)
      secret.placeholder = secret.field.placeholder;
  }

  // The captions follow the page's language, and whether the secret is shown. Each button is as
  // wide as the wider of its captions, so the field beside it does not move when one replaces the
  // other; measured from the font, as a row of the other kind is not laid out.
  function showToggleCaptions() {
    const canvas = document.createElement('canvas').getContext('2d');
    for (const button of document.querySelectorAll('button[aria-controls]')) {
      const style = getComputedStyle(button);
      canvas.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
      const widest = Math.max(canvas.measureText(Q.text('show')).width, canvas.measureText(Q.text('hide')).width);
      button.style.minWidth = Math.ceil(widest + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight)
        + parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth)) + 'px';
      button.textContent = Q.text(button.getAttribute('aria-pressed') === 'true' ? 'hide' : 'show');
    }
  }

  function usable() {
    return !unusableKeychain();
  }

  function init() {
    for (const secret of secrets) {
      secret.placeholder = secret.field.placeholder;
      secret.save = Q.debounced(function () { send(secret); });
      secret.sendLater = function () { send(secret); };
      secret.field.addEventListener('input', function () {
        secret.edited = true;
        secret.serviceId = Q.editor.editedId();
        Q.editor.keepEdited();
        secret.save.schedule();
      });
      secret.field.addEventListener('change', secret.save.flush);
      secret.field.addEventListener('blur', secret.save.flush);
    }
    for (const button of document.querySelectorAll('button[aria-controls]')) {
      const field = document.getElementById(button.getAttribute('aria-controls'));
      button.addEventListener('click', function () { toggle(field, button); });
    }
  }

  Q.secrets = {
    init, show, sendAll, leave, forgetTyped, showRevealed, showSecretStore, rememberPlaceholders,
    showToggleCaptions, usable,
  };
})(window.Quillvane = window.Quillvane || {});
