// SPDX-License-Identifier: MIT
// Settings page of a Quillvane key, shared by both actions: the key's own settings, and the
// service settings all keys share (the global settings). The host shows the page and calls
// connectElgatoStreamDeckSocket; the page then talks to the host over its local WebSocket.
// Neither the token nor the API key goes to the console: hosts keep console output in their logs.
// Nor do they go into the settings the page writes: the page hands them to the plugin, which
// keeps them in the system keychain (or, where there is none, in the global settings itself).
'use strict';

(function () {
  // Typing is batched into one write per pause.
  const SAVE_DELAY_MS = 400;

  // The plugin sends a prompt with the selected text after a blank line, so each one speaks of
  // "the text below". Each asks for the result alone: the answer is meant to be pasted back.
  const PRESETS = [
    {
      id: 'proofread',
      label: 'Proofread',
      prompt: 'Proofread the text below. Fix spelling, grammar and punctuation, but keep the wording, '
        + 'the tone and the language as they are. Reply with the corrected text only.',
    },
    {
      id: 'friendlier',
      label: 'Rewrite in a friendlier tone',
      prompt: 'Rewrite the text below in a warmer, friendlier tone. Keep its meaning, its facts and its '
        + 'language. Reply with the rewritten text only.',
    },
    {
      id: 'professional',
      label: 'Make it more professional',
      prompt: 'Rewrite the text below so that it reads clear, polite and professional, fit for work. Keep '
        + 'its meaning, its facts and its language. Reply with the rewritten text only.',
    },
    {
      id: 'shorter',
      label: 'Make it shorter',
      prompt: 'Make the text below shorter: cut repetition and filler, keep every important point, the tone '
        + 'and the language. Reply with the shortened text only.',
    },
    {
      id: 'summarize',
      label: 'Summarize',
      prompt: 'Summarize the text below in a few sentences, in the language of the text. Keep the main '
        + 'points and leave out the details.',
    },
    {
      id: 'key_points',
      label: 'Key points as a list',
      prompt: 'List the key points of the text below as a short bulleted list, one point per line, in the '
        + 'language of the text.',
    },
    {
      id: 'translate_english',
      label: 'Translate to English',
      prompt: 'Translate the text below into natural, fluent English. Keep its meaning, its tone and its '
        + 'formatting. Reply with the translation only.',
    },
    {
      id: 'explain',
      label: 'Explain in simple words',
      prompt: 'Explain the text below in simple words, for someone new to the subject. Use short sentences, '
        + 'and give an example where it helps.',
    },
  ];
  const CUSTOM = 'custom';
  const NEW_KEY_PRESET = 'proofread';
  const TOKEN_KEY = 'quillvane_api_token';
  // Where earlier pages kept the token: key settings travel with shared profiles, so this page
  // never writes it there, and drops it from every key settings object it writes.
  const OLD_KEY_TOKEN = 'api_token';
  const SERVICE_KEY = 'service';
  const OPENAI = 'openai';
  const CHECK_RESULT = 'openai_check';
  // The plugin's word that it has written the global settings.
  const GLOBAL_SETTINGS_CHANGED = 'global_settings_changed';
  // The plugin's word where it keeps the secrets, and a secret asked for with Show.
  const SECRET_STORE = 'secret_store';
  const REVEALED = 'revealed';
  // In the global settings, the secrets the keychain holds: { token: true }.
  const KEYCHAIN_MARKS = 'keychain';
  const SAVED_IN_KEYCHAIN = 'Saved in the system keychain';
  // Where no copy chord can be sent: "show" the clipboard's text first (also when missing) or "send" it.
  const WITHOUT_COPY_KEY = 'without_copy';
  const SEND_CLIPBOARD = 'send';
  // What a prompt key does with its answer: "window" (also when missing) or "replace".
  const AFTER_ANSWER_KEY = 'after_answer';
  const REPLACE = 'replace';
  const WINDOW = 'window';

  const promptField = document.getElementById('prompt');
  const presetList = document.getElementById('preset');
  const modelField = document.getElementById('model');
  const afterAnswerList = document.getElementById('after_answer');
  const serviceList = document.getElementById('service');
  const withoutCopyList = document.getElementById(WITHOUT_COPY_KEY);
  const checkButton = document.getElementById('check');
  const checkResult = document.getElementById('check_result');
  // The fields of the global settings, shared by all keys; each is written under its id.
  const globalFields = ['service', 'openai_base_url', 'openai_model', WITHOUT_COPY_KEY]
    .map(function (key) {
      return { key: key, field: document.getElementById(key), edited: false };
    })
    .filter(function (entry) { return entry.field !== null; });
  // The secrets, each under its entry in the plugin's store; where there is no keychain the
  // plugin keeps them in the global settings under their key.
  const secretFields = [
    { entry: 'token', key: TOKEN_KEY, id: 'api_token' },
    { entry: 'openai', key: 'openai_api_key', id: 'openai_api_key' },
  ].map(function (secret) {
    return Object.assign(secret, {
      field: document.getElementById(secret.id),
      store: document.getElementById(secret.id + '_store'),
      placeholder: '',
      edited: false,
      revealed: false,
      save: null,
    });
  }).filter(function (secret) { return secret.field !== null; });
  // { keychain: 'reading' | 'usable' | 'unusable', reason }, as the plugin last said.
  let secretStore = null;

  let socket = null;
  let context = '';
  let action = '';
  const waitingForOpen = [];
  // The key's settings as last received or written, without the token.
  let settings = {};
  // Null until the host has sent them: they are one object that the host replaces whole, so
  // a write before then would wipe every other global setting.
  let globalSettings = null;
  // Set from asking the host for the global settings until its answer: edits are written only
  // into an answer given after they were made. Other keys' pages (which a host may keep loaded
  // all along) and the plugin write them too, and tell no page of it.
  let askedForGlobalSettings = false;
  // What waits for the edits being saved (a connection check).
  const afterGlobalSave = [];
  // The prompt as the user wrote it, which "Custom" brings back after trying a preset.
  let customPrompt = '';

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

  function withoutToken(object) {
    const copy = Object.assign({}, object);
    delete copy[OLD_KEY_TOKEN];
    return copy;
  }

  function isEditing(field) {
    return field !== null && document.activeElement === field;
  }

  function send(message) {
    if (socket === null || socket.readyState !== WebSocket.OPEN) {
      waitingForOpen.push(message);
      return;
    }
    socket.send(JSON.stringify(message));
  }

  function debounced(run) {
    let timer = null;
    return {
      schedule() {
        clearTimeout(timer);
        timer = setTimeout(function () {
          timer = null;
          run();
        }, SAVE_DELAY_MS);
      },
      flush() {
        if (timer !== null)
          run();
      },
      cancel() {
        clearTimeout(timer);
        timer = null;
      },
      pending() {
        return timer !== null;
      },
    };
  }

  // The host replaces a key's settings whole, so every write carries every key the page got,
  // including ones it does not show. An empty model is no model: the key uses the shared one.
  function saveSettings() {
    promptSave.cancel();
    settings = withoutToken(settings);
    if (promptField)
      settings.prompt = promptField.value;
    if (modelField) {
      const model = modelField.value.trim();
      if (model !== '')
        settings.model = model;
      else
        delete settings.model;
    }
    send({ event: 'setSettings', context: context, payload: settings });
  }

  function askForGlobalSettings() {
    askedForGlobalSettings = true;
    send({ event: 'getGlobalSettings', context: context });
  }

  // The host's copy may be newer than the page's: each save asks for it first, and the edits
  // are written into the answer (writeGlobalSettings).
  function saveGlobalSettings() {
    globalSave.cancel();
    if (anyGlobalEdited() && !askedForGlobalSettings)
      askForGlobalSettings();
    else if (!anyGlobalEdited())
      runAfterGlobalSave();
  }

  function runAfterGlobalSave() {
    for (const run of afterGlobalSave.splice(0))
      run();
  }

  // Every edited field goes into the global settings just received, in one write; but for the
  // field the user is typing in, whose pause asks again.
  function writeGlobalSettings() {
    const changes = {};
    for (const entry of globalFields) {
      if (!entry.edited || (globalSave.pending() && isEditing(entry.field)))
        continue;
      entry.edited = false;
      const value = entry.field.value.trim();
      if (value !== globalSettings[entry.key])
        changes[entry.key] = value;
    }
    if (Object.keys(changes).length !== 0) {
      globalSettings = Object.assign({}, globalSettings, changes);
      send({ event: 'setGlobalSettings', context: context, payload: globalSettings });
    }
    runAfterGlobalSave();
  }

  const promptSave = debounced(saveSettings);
  const globalSave = debounced(saveGlobalSettings);

  function anyGlobalEdited() {
    return globalFields.some(function (entry) { return entry.edited; });
  }

  function presetById(id) {
    return PRESETS.find(function (preset) { return preset.id === id; });
  }

  function showPreset() {
    if (presetList === null)
      return;
    const prompt = promptField.value;
    const preset = PRESETS.find(function (candidate) { return candidate.prompt === prompt; });
    presetList.value = preset ? preset.id : CUSTOM;
    if (!preset)
      customPrompt = prompt;
  }

  function choosePreset() {
    const preset = presetById(presetList.value);
    if (preset)
      promptField.value = preset.prompt;
    else if (customPrompt !== '')
      promptField.value = customPrompt;
    else
      promptField.focus();
    if (promptField.value !== settings.prompt)
      saveSettings();
  }

  function showSettings(incoming) {
    settings = withoutToken(incoming);
    if (promptField && !isEditing(promptField)) {
      promptField.value = asText(settings.prompt);
      showPreset();
    }
    if (modelField && !isEditing(modelField))
      modelField.value = asText(settings.model);
    if (afterAnswerList)
      afterAnswerList.value = settings[AFTER_ANSWER_KEY] === REPLACE ? REPLACE : WINDOW;
  }

  // The choice is written at once, with the rest of the key's settings.
  function chooseAfterAnswer() {
    settings[AFTER_ANSWER_KEY] = afterAnswerList.value;
    saveSettings();
  }

  // The rows of an OpenAI-compatible service show only while it is the chosen one.
  function showServiceRows() {
    const openAi = serviceList !== null && serviceList.value === OPENAI;
    for (const row of document.querySelectorAll('.openai-only'))
      row.hidden = !openAi;
  }

  function showGlobalField(entry, value) {
    if (typeof value !== 'string' || entry.edited || isEditing(entry.field))
      return;
    entry.field.value = value;
  }

  function isMarked(secret) {
    const marks = globalSettings !== null ? parseJson(globalSettings[KEYCHAIN_MARKS]) : {};
    return marks[secret.entry] === true;
  }

  function unusableKeychain() {
    return secretStore !== null && secretStore.keychain === 'unusable';
  }

  // A secret the keychain holds is never on the page unless the user asks for it with Show; one
  // the global settings still hold (no keychain, or not moved yet) shows as before.
  function showSecret(secret) {
    const marked = isMarked(secret) && !unusableKeychain();
    secret.field.placeholder = marked ? SAVED_IN_KEYCHAIN : secret.placeholder;
    if (!secret.edited && !isEditing(secret.field) && !secret.revealed)
      secret.field.value = marked ? '' : asText(globalSettings !== null ? globalSettings[secret.key] : '');
    if (secret.store === null)
      return;
    if (unusableKeychain()) {
      secret.store.textContent = 'Stored in the Stream Deck application\'s settings file, not in the system keychain: '
        + asText(secretStore.reason) + '.';
      secret.store.className = 'hint store unusable';
    } else {
      secret.store.textContent = marked ? SAVED_IN_KEYCHAIN + '.' : '';
      secret.store.className = 'hint store';
    }
  }

  function showSecrets() {
    for (const secret of secretFields)
      showSecret(secret);
  }

  // Only over the page's own connection to the plugin, never into any settings.
  function sendSecret(secret) {
    secret.save.cancel();
    if (!secret.edited)
      return;
    secret.edited = false;
    secret.revealed = false;
    send({ event: 'sendToPlugin', action: action, context: context,
      payload: { secret: secret.entry, value: secret.field.value.trim() } });
  }

  function showRevealed(revealed) {
    const secret = secretFields.find(function (candidate) { return candidate.entry === revealed.secret; });
    if (!secret || secret.edited || secret.field.type !== 'text' || secret.field.value !== '')
      return;
    secret.field.value = asText(revealed.value);
    secret.revealed = true;
  }

  function showSecretStore(store) {
    secretStore = store;
    showSecrets();
  }

  // A key without a model of its own uses the shared one: its field says which.
  function showSharedModel() {
    const shared = document.getElementById('openai_model');
    if (modelField === null || shared === null)
      return;
    const model = shared.value.trim();
    modelField.placeholder = model !== '' ? 'Default: ' + model : 'The default model below';
  }

  // A list shows its default for a value that is none of its choices.
  function shownValue(key, value) {
    if (key === SERVICE_KEY)
      return value === OPENAI ? OPENAI : 'quillvane';
    if (key === WITHOUT_COPY_KEY)
      return value === SEND_CLIPBOARD ? SEND_CLIPBOARD : 'show';
    return value;
  }

  // Whatever the page asked, and whoever else asked (a host may answer every page), these are
  // at least as new as the question: the edits waiting for them are written now.
  function showGlobalSettings(incoming) {
    globalSettings = Object.assign({}, incoming);
    for (const entry of globalFields)
      showGlobalField(entry, shownValue(entry.key, globalSettings[entry.key]));
    showSecrets();
    showSharedModel();
    showServiceRows();
    if (!askedForGlobalSettings)
      return;
    askedForGlobalSettings = false;
    writeGlobalSettings();
  }

  function showCheckResult(result) {
    if (checkResult === null)
      return;
    const error = asText(result.error);
    if (typeof result.models === 'number' && error === '') {
      checkResult.textContent = 'Connected: ' + result.models + (result.models === 1 ? ' model' : ' models');
      checkResult.className = 'check-result ok';
    } else {
      checkResult.textContent = error !== '' ? error : 'The check failed.';
      checkResult.className = 'check-result failed';
    }
    checkButton.disabled = false;
  }

  // The plugin asks the service, with what the fields show now; the answer comes back as a
  // sendToPropertyInspector message.
  function checkService() {
    for (const secret of secretFields)
      sendSecret(secret);
    const field = function (id) { return document.getElementById(id).value.trim(); };
    const question = { check: OPENAI, openai_base_url: field('openai_base_url') };
    // An empty field over a key the keychain holds leaves the key to the plugin.
    const keySecret = secretFields.find(function (secret) { return secret.entry === 'openai'; });
    if (field('openai_api_key') !== '' || !isMarked(keySecret) || unusableKeychain())
      question.openai_api_key = field('openai_api_key');
    afterGlobalSave.push(function () {
      send({ event: 'sendToPlugin', action: action, context: context, payload: question });
    });
    globalSave.flush();
    if (!askedForGlobalSettings)
      saveGlobalSettings();
    checkButton.disabled = true;
    checkResult.textContent = 'Checking\u2026';
    checkResult.className = 'check-result';
  }

  // Show asks the plugin for a secret the keychain holds; Hide takes it off the page again.
  function toggleSecret(field, toggle) {
    const visible = field.type === 'password';
    field.type = visible ? 'text' : 'password';
    toggle.textContent = visible ? 'Hide' : 'Show';
    toggle.setAttribute('aria-pressed', visible ? 'true' : 'false');
    const secret = secretFields.find(function (candidate) { return candidate.field === field; });
    if (!secret)
      return;
    if (visible && field.value === '' && !secret.edited && isMarked(secret))
      send({ event: 'sendToPlugin', action: action, context: context, payload: { reveal: secret.entry } });
    if (!visible && secret.revealed && !secret.edited) {
      secret.revealed = false;
      field.value = '';
    }
  }

  function onMessage(event) {
    const message = parseJson(event.data);
    const payload = parseJson(message.payload);
    if (message.event === 'sendToPropertyInspector') {
      // The plugin speaks when the page appears and when it has written the global settings:
      // either way what the page shows may be old. A host may also replay old messages.
      if (payload[SECRET_STORE] !== undefined)
        showSecretStore(parseJson(payload[SECRET_STORE]));
      if (payload[REVEALED] !== undefined)
        showRevealed(parseJson(payload[REVEALED]));
      if (payload[SECRET_STORE] !== undefined || payload[GLOBAL_SETTINGS_CHANGED] === true)
        askForGlobalSettings();
      if (payload[CHECK_RESULT] !== undefined)
        showCheckResult(parseJson(payload[CHECK_RESULT]));
    } else if (message.event === 'didReceiveSettings') {
      showSettings(parseJson(payload.settings));
    } else if (message.event === 'didReceiveGlobalSettings') {
      showGlobalSettings(parseJson(payload.settings));
    }
  }

  if (presetList !== null) {
    for (const preset of PRESETS)
      presetList.add(new Option(preset.label, preset.id));
    presetList.add(new Option('Custom', CUSTOM));
    presetList.addEventListener('change', choosePreset);
  }
  if (promptField !== null) {
    promptField.addEventListener('input', function () {
      showPreset();
      promptSave.schedule();
    });
  }
  if (modelField !== null)
    modelField.addEventListener('input', promptSave.schedule);
  if (afterAnswerList !== null)
    afterAnswerList.addEventListener('change', chooseAfterAnswer);
  for (const field of [promptField, modelField]) {
    if (field === null)
      continue;
    field.addEventListener('change', promptSave.flush);
    field.addEventListener('blur', promptSave.flush);
  }
  for (const entry of globalFields) {
    // A choice is written at once.
    if (entry.field === serviceList || entry.field === withoutCopyList) {
      entry.field.addEventListener('change', function () {
        entry.edited = true;
        showServiceRows();
        saveGlobalSettings();
      });
      continue;
    }
    entry.field.addEventListener('input', function () {
      entry.edited = true;
      globalSave.schedule();
      showSharedModel();
    });
    entry.field.addEventListener('change', globalSave.flush);
    entry.field.addEventListener('blur', globalSave.flush);
  }
  for (const secret of secretFields) {
    secret.placeholder = secret.field.placeholder;
    secret.save = debounced(function () { sendSecret(secret); });
    secret.field.addEventListener('input', function () {
      secret.edited = true;
      secret.save.schedule();
    });
    secret.field.addEventListener('change', secret.save.flush);
    secret.field.addEventListener('blur', secret.save.flush);
  }
  for (const toggle of document.querySelectorAll('button[aria-controls]')) {
    const field = document.getElementById(toggle.getAttribute('aria-controls'));
    toggle.addEventListener('click', function () { toggleSecret(field, toggle); });
  }
  if (checkButton !== null)
    checkButton.addEventListener('click', checkService);
  // A page going away cannot wait for an answer: its edits go into the newest copy it has.
  window.addEventListener('pagehide', function () {
    promptSave.flush();
    for (const secret of secretFields)
      sendSecret(secret);
    globalSave.cancel();
    if (anyGlobalEdited() && globalSettings !== null)
      writeGlobalSettings();
  });
  showServiceRows();

  window.connectElgatoStreamDeckSocket = function (inPort, inUUID, inRegisterEvent, inInfo, inActionInfo) {
    context = String(inUUID);
    const actionInfo = parseJson(inActionInfo);
    action = asText(actionInfo.action);
    showSettings(parseJson(parseJson(actionInfo.payload).settings));
    // The host opens the page as soon as a key is placed: a key that works at once beats an
    // empty prompt box.
    if (promptField !== null && asText(settings.prompt) === '') {
      presetList.value = NEW_KEY_PRESET;
      choosePreset();
    }

    socket = new WebSocket('ws://127.0.0.1:' + inPort);
    socket.addEventListener('open', function () {
      socket.send(JSON.stringify({ event: inRegisterEvent, uuid: context }));
      askedForGlobalSettings = true;
      socket.send(JSON.stringify({ event: 'getGlobalSettings', context: context }));
      for (const message of waitingForOpen.splice(0))
        socket.send(JSON.stringify(message));
    });
    socket.addEventListener('message', onMessage);
  };
})();
