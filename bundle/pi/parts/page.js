// SPDX-License-Identifier: MIT
// The settings page of a Quillvane key, shared by both actions, put together from its parts. The
// host shows the page and calls connectElgatoStreamDeckSocket; the page then talks to the host
// over its local WebSocket.
(function (Q) {
  'use strict';

  const CHECK_RESULT = 'openai_check';
  // The plugin's word that it has written the global settings.
  const GLOBAL_SETTINGS_CHANGED = 'global_settings_changed';
  // The plugin's word where it keeps the secrets, and a secret asked for with Show.
  const SECRET_STORE = 'secret_store';
  const REVEALED = 'revealed';

  function onMessage(message) {
    const payload = Q.parseJson(message.payload);
    if (message.event === 'sendToPropertyInspector') {
      // The plugin speaks when the page appears and when it has written the global settings:
      // either way what the page shows may be old. A host may also replay old messages.
      if (payload[SECRET_STORE] !== undefined)
        Q.secrets.showSecretStore(Q.parseJson(payload[SECRET_STORE]));
      if (payload[REVEALED] !== undefined)
        Q.secrets.showRevealed(Q.parseJson(payload[REVEALED]));
      if (payload[Q.keyToken.KEY_TOKEN] !== undefined)
        Q.keyToken.ask(Q.parseJson(payload[Q.keyToken.KEY_TOKEN]));
      if (payload[SECRET_STORE] !== undefined || payload[GLOBAL_SETTINGS_CHANGED] === true)
        Q.store.ask();
      if (payload[CHECK_RESULT] !== undefined)
        Q.check.showResult(Q.parseJson(payload[CHECK_RESULT]));
    } else if (message.event === 'didReceiveSettings') {
      Q.key.show(Q.parseJson(payload.settings));
    } else if (message.event === 'didReceiveGlobalSettings') {
      Q.store.received(Q.parseJson(payload.settings));
    }
  }

  function showLanguage(hostLanguage) {
    Q.texts.showLanguage(hostLanguage);
    Q.key.showPresetNames();
    Q.secrets.showToggleCaptions();
    Q.secrets.rememberPlaceholders();
    Q.editor.showServices();
  }

  Q.key.init();
  Q.shared.init();
  Q.editor.init();
  Q.secrets.init();
  Q.check.init();
  Q.keyToken.init();
  // A page going away cannot wait for an answer: its edits go into the newest copy it has, and
  // the secrets after the address they were typed for, when it could be written.
  window.addEventListener('pagehide', function () {
    Q.key.flush();
    Q.store.writeBeforeLeaving();
    Q.secrets.sendAll(true);
  });
  Q.editor.showServices();

  window.connectElgatoStreamDeckSocket = function (inPort, inUUID, inRegisterEvent, inInfo, inActionInfo) {
    const hostInfo = Q.parseJson(inInfo);
    const actionInfo = Q.parseJson(inActionInfo);
    Q.host.setPage(String(inUUID), Q.asText(actionInfo.action));
    showLanguage(Q.parseJson(hostInfo.application).language);
    Q.key.show(Q.parseJson(Q.parseJson(actionInfo.payload).settings));
    Q.key.startNewKey();
    Q.host.connect(inPort, inRegisterEvent, Q.store.ask, onMessage);
  };
})(window.Quillvane = window.Quillvane || {});
