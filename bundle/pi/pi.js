// SPDX-License-Identifier: MIT
// Settings page of a Quillvane key, shared by both actions. The host shows the page and calls
// connectElgatoStreamDeckSocket; the page then talks to the host over its local WebSocket.
// The token never goes to the console: hosts keep console output in their logs.
'use strict';

(function () {
  // Each setSettings makes the plugin write the token to the global settings, so typing is
  // batched into one write per pause.
  const SAVE_DELAY_MS = 400;

  const promptField = document.getElementById('prompt');
  const tokenField = document.getElementById('api_token');
  const tokenToggle = document.getElementById('token_toggle');

  let socket = null;
  let context = '';
  let settings = {};
  let saveTimer = null;
  let saveWhenOpen = false;
  // Whether the field shows a real token: the key's own, the plugin's shared one, or what the
  // user typed. Until then a save leaves the token out: an empty "api_token" would make the
  // plugin clear the token that every key shares.
  let tokenKnown = false;

  function asText(value) {
    return typeof value === 'string' ? value : '';
  }

  function parseJson(value) {
    if (typeof value !== 'string')
      return value && typeof value === 'object' ? value : {};
    try {
      const parsed = JSON.parse(value);
      return parsed && typeof parsed === 'object' ? parsed : {};
    } catch (e) {
      return {};
    }
  }

  function isEditing(field) {
    return field !== null && document.activeElement === field;
  }

  // The host replaces a key's settings whole, so every write carries every key, including
  // a prompt this page does not show.
  function collectSettings() {
    const next = Object.assign({}, settings);
    next.prompt = promptField ? promptField.value : asText(settings.prompt);
    if (tokenKnown)
      next.api_token = tokenField.value.trim();
    return next;
  }

  function send(message) {
    if (socket === null || socket.readyState !== WebSocket.OPEN)
      return false;
    socket.send(JSON.stringify(message));
    return true;
  }

  function save() {
    settings = collectSettings();
    if (!send({ event: 'setSettings', context: context, payload: settings }))
      saveWhenOpen = true;
  }

  function scheduleSave() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(function () {
      saveTimer = null;
      save();
    }, SAVE_DELAY_MS);
  }

  function flushSave() {
    if (saveTimer === null)
      return;
    clearTimeout(saveTimer);
    saveTimer = null;
    save();
  }

  function showSettings(incoming) {
    settings = Object.assign({}, incoming);
    if (promptField && !isEditing(promptField))
      promptField.value = asText(settings.prompt);
    // A key without a token of its own keeps showing the shared one the plugin sent.
    if (typeof settings.api_token === 'string') {
      tokenKnown = true;
      if (!isEditing(tokenField))
        tokenField.value = settings.api_token;
    }
  }

  function showToken(token) {
    if (typeof token !== 'string' || isEditing(tokenField))
      return;
    tokenKnown = true;
    tokenField.value = token;
  }

  function setTokenVisible(visible) {
    tokenField.type = visible ? 'text' : 'password';
    tokenToggle.textContent = visible ? 'Hide' : 'Show';
    tokenToggle.setAttribute('aria-pressed', visible ? 'true' : 'false');
  }

  function onMessage(event) {
    const message = parseJson(event.data);
    const payload = parseJson(message.payload);
    if (message.event === 'sendToPropertyInspector')
      showToken(payload.quillvane_api_token);
    else if (message.event === 'didReceiveSettings')
      showSettings(parseJson(payload.settings));
  }

  for (const field of [promptField, tokenField]) {
    if (field === null)
      continue;
    field.addEventListener('input', scheduleSave);
    field.addEventListener('change', flushSave);
    field.addEventListener('blur', flushSave);
  }
  tokenField.addEventListener('input', function () {
    tokenKnown = true;
  });
  tokenToggle.addEventListener('click', function () {
    setTokenVisible(tokenField.type === 'password');
  });
  window.addEventListener('pagehide', flushSave);

  window.connectElgatoStreamDeckSocket = function (inPort, inUUID, inRegisterEvent, inInfo, inActionInfo) {
    context = String(inUUID);
    const actionInfo = parseJson(inActionInfo);
    showSettings(parseJson(parseJson(actionInfo.payload).settings));

    socket = new WebSocket('ws://127.0.0.1:' + inPort);
    socket.addEventListener('open', function () {
      send({ event: inRegisterEvent, uuid: context });
      if (saveWhenOpen) {
        saveWhenOpen = false;
        save();
      }
    });
    socket.addEventListener('message', onMessage);
  };
})();
