// SPDX-License-Identifier: MIT
// Settings page of a Quillvane key, shared by both actions: the key's own settings, and the
// service settings all keys share (the global settings). The host shows the page and calls
// connectElgatoStreamDeckSocket; the page then talks to the host over its local WebSocket.
// Neither the token nor the API key goes to the console: hosts keep console output in their logs.
'use strict';

(function () {
  // Typing is batched into one write per pause.
  const SAVE_DELAY_MS = 400;

  // The presets' ids, from presets.json, which the plugin reads too (a dial steps through them):
  // the build puts the file's list in place of the marker. The plugin sends a prompt with the
  // selected text after a blank line, so each one speaks of "the text below". Their names and
  // prompts, in every language, are in strings.js ("preset_<id>", "prompt_<id>").
  const PRESETS = (/* @presets.json */ []).map(function (preset) { return preset.id; });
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
  // Where no copy chord can be sent: "show" the clipboard's text first (also when missing) or "send" it.
  const WITHOUT_COPY_KEY = 'without_copy';
  const SEND_CLIPBOARD = 'send';
  // What a prompt key does with its answer: "window" (also when missing or unknown), "review",
  // "replace", "insert" or "copy".
  const AFTER_ANSWER_KEY = 'after_answer';
  const WINDOW = 'window';
  const AFTER_ANSWER_CHOICES = [WINDOW, 'review', 'replace', 'insert', 'copy'];
  // The preset the prompt is, by id: the plugin opens a proofread's answer as its changes, whatever
  // language the page speaks.
  const PRESET_KEY = 'preset';
  // The language of the answers: "text" (the language of the text sent), "none", or a language's
  // name. Settings without it have no rule; choosing an OpenAI-compatible service for the first
  // time sets "text".
  const LANGUAGE_KEY = 'answer_language';
  const TEXT_LANGUAGE = 'text';
  const NO_LANGUAGE_RULE = 'none';
  const NAMED_LANGUAGE = 'named';
  // A key's own temperature for an OpenAI-compatible service, 0 to 2; missing: the service's default.
  const TEMPERATURE_KEY = 'temperature';
  const HIGHEST_TEMPERATURE = 2;

  const promptField = document.getElementById('prompt');
  const presetList = document.getElementById('preset');
  const modelField = document.getElementById('model');
  const afterAnswerList = document.getElementById('after_answer');
  const serviceList = document.getElementById('service');
  const withoutCopyList = document.getElementById(WITHOUT_COPY_KEY);
  const temperatureField = document.getElementById(TEMPERATURE_KEY);
  const languageList = document.getElementById(LANGUAGE_KEY);
  const languageName = document.getElementById('answer_language_name');
  const checkButton = document.getElementById('check');
  const checkResult = document.getElementById('check_result');
  // The fields of the global settings, shared by all keys; each is written under its id.
  const globalFields = ['service', TOKEN_KEY, 'openai_base_url', 'openai_model', 'openai_api_key', WITHOUT_COPY_KEY,
    'instructions']
    .map(function (key) {
      const field = document.getElementById(key === TOKEN_KEY ? 'api_token' : key);
      return {
        key: key, field: field, edited: false,
        read() { return field.value.trim(); },
        show(value) { field.value = value; },
        editing() { return isEditing(field); },
      };
    })
    .filter(function (entry) { return entry.field !== null; });
  // "Answer in" is a choice and, for a named language, the name.
  const languageEntry = languageList === null ? null : {
    key: LANGUAGE_KEY, field: languageList, edited: false,
    read() {
      return languageList.value === NAMED_LANGUAGE ? languageName.value.trim() : languageList.value;
    },
    show(value) {
      const rule = value === TEXT_LANGUAGE || value === NO_LANGUAGE_RULE ? value
        : (typeof value === 'string' && value.trim() !== '' ? NAMED_LANGUAGE : NO_LANGUAGE_RULE);
      languageList.value = rule;
      languageName.value = rule === NAMED_LANGUAGE ? value : '';
      languageName.hidden = rule !== NAMED_LANGUAGE;
    },
    editing() { return isEditing(languageList) || isEditing(languageName); },
  };
  if (languageEntry !== null)
    globalFields.push(languageEntry);
  const tokenEntry = globalFields.find(function (entry) { return entry.key === TOKEN_KEY; });
  const tokenField = tokenEntry.field;

  // The page's texts: the host's language when strings.js has it, else English.
  const STRINGS = window.QUILLVANE_STRINGS;
  let language = 'en';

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

  // The text of a key in the page's language (English where it has none), {name} filled in.
  function text(key, values) {
    const table = STRINGS[language];
    const found = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : STRINGS.en[key];
    return found.replace(/\{(\w+)\}/g, function (whole, name) {
      return values && name in values ? String(values[name]) : whole;
    });
  }

  // The Stream Deck application names its languages "de" or "zh_CN"; other hosts may send "ja-JP".
  function languageFor(hostLanguage) {
    const parts = asText(hostLanguage).trim().toLowerCase().replace(/-/g, '_').split('_');
    if (parts[0] === 'zh')
      return ['tw', 'hk', 'mo', 'hant'].includes(parts[1]) ? 'zh_TW' : 'zh_CN';
    return Object.prototype.hasOwnProperty.call(STRINGS, parts[0]) ? parts[0] : 'en';
  }

  // The page's English is in its HTML, marked with the keys of its texts.
  function showLanguage(hostLanguage) {
    language = languageFor(hostLanguage);
    document.documentElement.lang = language.replace('_', '-');
    for (const element of document.querySelectorAll('[data-i18n]'))
      element.textContent = text(element.dataset.i18n);
    for (const element of document.querySelectorAll('[data-i18n-placeholder]'))
      element.placeholder = text(element.dataset.i18nPlaceholder);
    if (presetList !== null) {
      for (const option of presetList.options)
        option.text = text(option.value === CUSTOM ? 'custom' : 'preset_' + option.value);
    }
    for (const toggle of document.querySelectorAll('button[aria-controls]'))
      toggle.textContent = text(toggle.getAttribute('aria-pressed') === 'true' ? 'hide' : 'show');
    showSharedModel();
  }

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
    if (presetList) {
      const preset = presetOfPrompt(settings.prompt);
      if (preset)
        settings[PRESET_KEY] = preset;
      else
        delete settings[PRESET_KEY];
    }
    if (modelField) {
      const model = modelField.value.trim();
      if (model !== '')
        settings.model = model;
      else
        delete settings.model;
    }
    // Only a number the service takes is kept; anything else leaves the service's default.
    if (temperatureField) {
      const temperature = temperatureField.value.trim() === '' ? NaN : Number(temperatureField.value);
      if (temperature >= 0 && temperature <= HIGHEST_TEMPERATURE)
        settings[TEMPERATURE_KEY] = temperature;
      else
        delete settings[TEMPERATURE_KEY];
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
      if (!entry.edited || (globalSave.pending() && entry.editing()))
        continue;
      entry.edited = false;
      const value = entry.read();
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

  // A preset's prompt in any language is that preset: a key set up in one language keeps its
  // prompt, and its preset, when the host speaks another.
  function presetOfPrompt(prompt) {
    return PRESETS.find(function (id) {
      return Object.keys(STRINGS).some(function (name) { return STRINGS[name]['prompt_' + id] === prompt; });
    });
  }

  function showPreset() {
    if (presetList === null)
      return;
    const prompt = promptField.value;
    const preset = presetOfPrompt(prompt);
    presetList.value = preset ? preset : CUSTOM;
    if (!preset)
      customPrompt = prompt;
  }

  function choosePreset() {
    const preset = PRESETS.includes(presetList.value) ? presetList.value : null;
    if (preset)
      promptField.value = text('prompt_' + preset);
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
    if (temperatureField && !isEditing(temperatureField)) {
      const temperature = settings[TEMPERATURE_KEY];
      temperatureField.value = typeof temperature === 'number' ? String(temperature) : asText(temperature);
    }
    if (afterAnswerList)
      afterAnswerList.value = AFTER_ANSWER_CHOICES.includes(settings[AFTER_ANSWER_KEY]) ? settings[AFTER_ANSWER_KEY] : WINDOW;
  }

  // The choice is written at once, with the rest of the key's settings.
  function chooseAfterAnswer() {
    settings[AFTER_ANSWER_KEY] = afterAnswerList.value;
    saveSettings();
  }

  // Settings that never had a language rule get the text's language with their first
  // OpenAI-compatible service; those of the Quillvane service keep none, as before.
  function chooseFirstLanguageRule() {
    if (languageEntry === null || serviceList.value !== OPENAI || languageEntry.edited || globalSettings === null
        || typeof globalSettings[LANGUAGE_KEY] === 'string')
      return;
    languageEntry.show(TEXT_LANGUAGE);
    languageEntry.edited = true;
  }

  // The rows of an OpenAI-compatible service show only while it is the chosen one.
  function showServiceRows() {
    const openAi = serviceList !== null && serviceList.value === OPENAI;
    for (const row of document.querySelectorAll('.openai-only'))
      row.hidden = !openAi;
  }

  function showGlobalField(entry, value) {
    if (typeof value !== 'string' || entry.edited || entry.editing())
      return;
    entry.show(value);
  }

  function showToken(token) {
    showGlobalField(tokenEntry, token);
  }

  // A key without a model of its own uses the shared one: its field says which.
  function showSharedModel() {
    const shared = document.getElementById('openai_model');
    if (modelField === null || shared === null)
      return;
    const model = shared.value.trim();
    modelField.placeholder = model !== '' ? text('model_default', { model: model }) : text('model_placeholder');
  }

  // A list shows its default for a value that is none of its choices.
  function shownValue(key, value) {
    if (key === SERVICE_KEY)
      return value === OPENAI ? OPENAI : 'quillvane';
    if (key === WITHOUT_COPY_KEY)
      return value === SEND_CLIPBOARD ? SEND_CLIPBOARD : 'show';
    if (key === LANGUAGE_KEY)
      return typeof value === 'string' ? value : NO_LANGUAGE_RULE;
    return value;
  }

  // Whatever the page asked, and whoever else asked (a host may answer every page), these are
  // at least as new as the question: the edits waiting for them are written now.
  function showGlobalSettings(incoming) {
    globalSettings = Object.assign({}, incoming);
    for (const entry of globalFields)
      showGlobalField(entry, shownValue(entry.key, globalSettings[entry.key]));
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
      checkResult.textContent = text(result.models === 1 ? 'connected_one' : 'connected_many', { count: result.models });
      checkResult.className = 'check-result ok';
    } else {
      checkResult.textContent = error !== '' ? error : text('check_failed');
      checkResult.className = 'check-result failed';
    }
    checkButton.disabled = false;
  }

  // The plugin asks the service, with what the fields show now; the answer comes back as a
  // sendToPropertyInspector message.
  function checkService() {
    const field = function (id) { return document.getElementById(id).value.trim(); };
    const question = { check: OPENAI, openai_base_url: field('openai_base_url'), openai_api_key: field('openai_api_key') };
    afterGlobalSave.push(function () {
      send({ event: 'sendToPlugin', action: action, context: context, payload: question });
    });
    globalSave.flush();
    if (!askedForGlobalSettings)
      saveGlobalSettings();
    checkButton.disabled = true;
    checkResult.textContent = text('checking');
    checkResult.className = 'check-result';
  }

  function toggleSecret(field, toggle) {
    const visible = field.type === 'password';
    field.type = visible ? 'text' : 'password';
    toggle.textContent = text(visible ? 'hide' : 'show');
    toggle.setAttribute('aria-pressed', visible ? 'true' : 'false');
  }

  function onMessage(event) {
    const message = parseJson(event.data);
    const payload = parseJson(message.payload);
    if (message.event === 'sendToPropertyInspector') {
      // The plugin speaks when the page appears and when it has written the global settings:
      // either way what the page shows may be old. A host may also replay old messages.
      showToken(payload[TOKEN_KEY]);
      if (payload[TOKEN_KEY] !== undefined || payload[GLOBAL_SETTINGS_CHANGED] === true)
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
      presetList.add(new Option(text('preset_' + preset), preset));
    presetList.add(new Option(text('custom'), CUSTOM));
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
  if (temperatureField !== null)
    temperatureField.addEventListener('input', promptSave.schedule);
  if (afterAnswerList !== null)
    afterAnswerList.addEventListener('change', chooseAfterAnswer);
  for (const field of [promptField, modelField, temperatureField]) {
    if (field === null)
      continue;
    field.addEventListener('change', promptSave.flush);
    field.addEventListener('blur', promptSave.flush);
  }
  for (const entry of globalFields) {
    if (entry === languageEntry)
      continue;
    // A choice is written at once.
    if (entry.field === serviceList || entry.field === withoutCopyList) {
      entry.field.addEventListener('change', function () {
        entry.edited = true;
        if (entry.field === serviceList)
          chooseFirstLanguageRule();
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
  if (languageEntry !== null) {
    // A named language waits for its name, which is written as typed.
    languageList.addEventListener('change', function () {
      languageName.hidden = languageList.value !== NAMED_LANGUAGE;
      if (languageList.value === NAMED_LANGUAGE && languageName.value.trim() === '') {
        languageName.focus();
        return;
      }
      languageEntry.edited = true;
      saveGlobalSettings();
    });
    languageName.addEventListener('input', function () {
      languageEntry.edited = true;
      globalSave.schedule();
    });
    languageName.addEventListener('change', globalSave.flush);
    languageName.addEventListener('blur', globalSave.flush);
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
    globalSave.cancel();
    if (anyGlobalEdited() && globalSettings !== null)
      writeGlobalSettings();
  });
  showServiceRows();

  window.connectElgatoStreamDeckSocket = function (inPort, inUUID, inRegisterEvent, inInfo, inActionInfo) {
    context = String(inUUID);
    const hostInfo = parseJson(inInfo);
    showLanguage(parseJson(hostInfo.application).language);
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
