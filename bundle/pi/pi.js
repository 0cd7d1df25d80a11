// SPDX-License-Identifier: MIT
// Settings page of a Quillvane key, shared by both actions: the key's own settings (its prompt,
// its service, its model), and what all keys share (the global settings): the list of services
// and where the selection cannot be copied. The host shows the page and calls
// connectElgatoStreamDeckSocket; the page then talks to the host over its local WebSocket.
// Neither the token nor the API key goes to the console: hosts keep console output in their logs.
// Nor do they go into the settings the page writes: the page hands them to the plugin, which
// keeps them in the system keychain (or, where there is none, in the global settings itself).
// The pages' texts are in strings.js, in the host's language.
'use strict';

(function () {
  // Typing is batched into one write per pause.
  const SAVE_DELAY_MS = 400;

  // The presets, from presets.json, which the plugin reads too (a dial steps through them): the
  // build puts the file's list in place of the marker. Each has an "id", and a "name" and a
  // "prompt" in every language the pages speak, keyed as the tables of strings.js are. A key sends
  // the prompt of the page's language; the plugin sends it with the selected text after a blank
  // line, so each one speaks of "the text below", and asks for an answer in the text's language.
  const PRESETS = /* @presets.json */ [];
  const CUSTOM = 'custom';
  const NEW_KEY_PRESET = 'proofread';
  const TOKEN_KEY = 'quillvane_api_token';
  // Where earlier pages kept the token: key settings travel with shared profiles, so this page
  // never writes it there, and drops it from every key settings object it writes.
  const OLD_KEY_TOKEN = 'api_token';
  const QUILLVANE = 'quillvane';
  const OPENAI = 'openai';
  // The services in the global settings: objects with a stable "id", which a key stores under
  // "service_id" (none: the first service), a "name", a "kind", a "base_url", a default
  // "model" and their secret (serviceSecret).
  const SERVICES_KEY = 'services';
  const KEY_SERVICE = 'service_id';
  const CHECK_RESULT = 'openai_check';
  // The plugin's word that it has written the global settings.
  const GLOBAL_SETTINGS_CHANGED = 'global_settings_changed';
  // The plugin's word where it keeps the secrets, and a secret asked for with Show.
  const SECRET_STORE = 'secret_store';
  const REVEALED = 'revealed';
  // The plugin's question about a token a key brought, { id, service, name } (empty: none waits),
  // never the token itself; the page's answer goes back as { id, service, answer: 'use' | 'discard' }.
  const KEY_TOKEN = 'key_token';
  // In the global settings, the services whose secret the keychain holds: { <service id>: true }.
  const KEYCHAIN_MARKS = 'keychain';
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
  // name. Settings without it have no rule; the first OpenAI-compatible service sets "text".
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
  const keyServiceList = document.getElementById(KEY_SERVICE);
  const serviceGone = document.getElementById('service_gone');
  const servicesList = document.getElementById('services_list');
  const addButton = document.getElementById('add_service');
  const removeButton = document.getElementById('remove_service');
  const makeDefaultButton = document.getElementById('make_default');
  const kindList = document.getElementById('service');
  const withoutCopyList = document.getElementById(WITHOUT_COPY_KEY);
  const temperatureField = document.getElementById(TEMPERATURE_KEY);
  const languageList = document.getElementById(LANGUAGE_KEY);
  const languageName = document.getElementById('answer_language_name');
  const checkButton = document.getElementById('check');
  const checkResult = document.getElementById('check_result');
  const keyTokenBox = document.getElementById('key_token');
  const keyTokenText = document.getElementById('key_token_question');
  // The global settings the page writes under their own key.
  const globalFields = [WITHOUT_COPY_KEY, 'instructions']
    .map(function (key) {
      const field = document.getElementById(key);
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
  // The fields of the service being edited, each a member of that service. An edit remembers
  // which service it was made on.
  const serviceFields = [['service_name', 'name'], ['service', 'kind'], ['openai_base_url', 'base_url'],
    ['openai_model', 'model']]
    .map(function ([id, member]) {
      return { member: member, field: document.getElementById(id), edited: false, serviceId: '' };
    })
    .filter(function (entry) { return entry.field !== null; });
  // The secret of the service being edited, a field for each kind. It goes to the plugin, which
  // keeps it in the keychain under the service's id (where there is no keychain, in the
  // service's entry of the global settings). An edit remembers which service it was made on.
  const secretFields = ['api_token', 'openai_api_key'].map(function (id) {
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
  // The question about a key's token, as the plugin last asked it; null: none.
  let keyTokenQuestion = null;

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
  // Services added, removed or moved first here and not yet written: {add: service},
  // {remove: id} or {first: id}.
  const listEdits = [];
  // The id of the service the fields below the list show: the first one, until the user picks
  // one or edits it.
  let editedId = '';
  let editedPicked = false;
  // Set when the last check went to another address than the saved key's, which it went without.
  let keyLeftBehind = false;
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

  function presetById(id) {
    return PRESETS.find(function (preset) { return preset.id === id; });
  }

  // A preset's name or prompt in the page's language, English where it has none.
  function inPageLanguage(texts) {
    return Object.prototype.hasOwnProperty.call(texts, language) ? texts[language] : texts.en;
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
    for (const element of document.querySelectorAll('[data-i18n-label]'))
      element.setAttribute('aria-label', text(element.dataset.i18nLabel));
    if (presetList !== null) {
      for (const option of presetList.options) {
        const preset = presetById(option.value);
        option.text = preset ? inPageLanguage(preset.name) : text('custom');
      }
    }
    for (const toggle of document.querySelectorAll('button[aria-controls]'))
      toggle.textContent = text(toggle.getAttribute('aria-pressed') === 'true' ? 'hide' : 'show');
    for (const secret of secretFields)
      secret.placeholder = secret.field.placeholder;
    showServices();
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

  // The one place a service's secret (the Quillvane token, or an API key) is read or written.
  function serviceSecret(service) {
    return asText(service.api_key).trim();
  }

  function setServiceSecret(service, secret) {
    service.api_key = secret.trim();
  }

  // Settings of an earlier version hold one configuration: they read as the list it becomes,
  // with the ids the plugin gives it too, so both mean the same service by the same id.
  function earlierServices(global) {
    const setting = function (key) { return asText(global[key]).trim(); };
    const quillvane = { id: QUILLVANE, name: 'Quillvane', kind: QUILLVANE };
    setServiceSecret(quillvane, setting(TOKEN_KEY));
    const openAi = { id: OPENAI, name: 'OpenAI-compatible', kind: OPENAI, base_url: setting('openai_base_url'),
      model: setting('openai_model') };
    setServiceSecret(openAi, setting('openai_api_key'));
    if (global.service === OPENAI)
      return [openAi, quillvane];
    if (openAi.base_url !== '' || openAi.model !== '' || serviceSecret(openAi) !== '')
      return [quillvane, openAi];
    return [quillvane];
  }

  function storedServices(global) {
    if (!Array.isArray(global[SERVICES_KEY]))
      return earlierServices(global);
    return global[SERVICES_KEY]
      .filter(function (service) { return service !== null && typeof service === 'object' && !Array.isArray(service); })
      .map(function (service) { return Object.assign({}, service); });
  }

  // The members of an earlier version's single configuration keep a secret only while its
  // service holds the same one: once it has moved to the keychain, been replaced or lost its
  // service, no write carries it again.
  function withoutLeftoverSecrets(global) {
    if (!Array.isArray(global[SERVICES_KEY]))
      return global;
    const copy = Object.assign({}, global);
    for (const [member, id] of [[TOKEN_KEY, QUILLVANE], ['openai_api_key', OPENAI]]) {
      const earlier = asText(copy[member]).trim();
      const service = serviceById(storedServices(copy), id);
      if (earlier !== '' && (service === undefined || serviceSecret(service) !== earlier))
        delete copy[member];
    }
    return copy;
  }

  function withListEdits(services) {
    for (const edit of listEdits) {
      if (edit.add && !services.some(function (service) { return service.id === edit.add.id; }))
        services.push(Object.assign({}, edit.add));
      else if (edit.remove)
        services = services.filter(function (service) { return service.id !== edit.remove; });
      else if (edit.first)
        services.sort(function (a, b) { return (b.id === edit.first) - (a.id === edit.first); });
    }
    return services;
  }

  // The services as the page shows them: the newest it has, with its own additions and removals.
  function services() {
    return withListEdits(storedServices(globalSettings || {}));
  }

  function serviceById(list, id) {
    return list.find(function (service) { return typeof id === 'string' && id !== '' && service.id === id; });
  }

  function serviceName(service) {
    const name = asText(service.name).trim();
    return name !== '' ? name : text('service_unnamed');
  }

  function isOpenAi(service) {
    return service !== undefined && service.kind === OPENAI;
  }

  function memberValue(service, member) {
    if (member === 'kind')
      return isOpenAi(service) ? OPENAI : QUILLVANE;
    return asText(service[member]);
  }

  // An id no other service has, made where no clock or counter can repeat it.
  function newServiceId() {
    const bytes = new Uint8Array(6);
    crypto.getRandomValues(bytes);
    return 's-' + Array.from(bytes, function (byte) { return byte.toString(16).padStart(2, '0'); }).join('');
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
  // including ones it does not show. An empty model is no model: the key uses its service's.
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

  function holdBack(entry) {
    return !entry.edited || (globalSave.pending() && (entry.editing ? entry.editing() : isEditing(entry.field)));
  }

  // Every edit goes into the global settings just received, in one write; but for the field
  // the user is typing in, whose pause asks again. A service removed meanwhile takes the edits
  // made on it along. The first write stores the list of services.
  function writeGlobalSettings() {
    const changes = {};
    for (const entry of globalFields) {
      if (holdBack(entry))
        continue;
      entry.edited = false;
      const value = entry.read();
      if (value !== globalSettings[entry.key])
        changes[entry.key] = value;
    }
    const list = withListEdits(storedServices(globalSettings));
    let listChanged = listEdits.splice(0).length !== 0;
    const forgotten = [];
    const forgetSecret = [];
    for (const entry of serviceFields) {
      if (holdBack(entry))
        continue;
      entry.edited = false;
      const service = serviceById(list, entry.serviceId);
      const value = entry.member === 'name' ? entry.field.value : entry.field.value.trim();
      if (service === undefined || value === memberValue(service, entry.member))
        continue;
      // A token or key belongs to the service it was made for: a service of another kind, at
      // another address, never keeps it.
      if (entry.member === 'base_url' && addressOf(value) !== addressOf(service.base_url))
        forgotten.push(service);
      if (entry.member === 'kind')
        setServiceSecret(service, '');
      service[entry.member] = value;
      listChanged = true;
    }
    for (const service of forgotten) {
      if (serviceSecret(service) !== '' || isMarked(service.id))
        forgetSecret.push(service.id);
      setServiceSecret(service, '');
    }
    if (listChanged || (Object.keys(changes).length !== 0 && !Array.isArray(globalSettings[SERVICES_KEY])))
      changes[SERVICES_KEY] = list;
    if (Object.keys(changes).length !== 0) {
      globalSettings = withoutLeftoverSecrets(Object.assign({}, globalSettings, changes));
      send({ event: 'setGlobalSettings', context: context, payload: globalSettings });
      for (const id of forgetSecret)
        send({ event: 'sendToPlugin', action: action, context: context, payload: { secret: id, value: '' } });
      showServices();
    }
    runAfterGlobalSave();
  }

  const promptSave = debounced(saveSettings);
  const globalSave = debounced(saveGlobalSettings);

  function anyGlobalEdited() {
    return listEdits.length !== 0 || globalFields.concat(serviceFields).some(function (entry) { return entry.edited; });
  }

  // A preset's prompt in any language is that preset: a key set up in one language keeps its
  // prompt, and its preset, when the host speaks another.
  function presetOfPrompt(prompt) {
    const preset = PRESETS.find(function (candidate) { return Object.values(candidate.prompt).includes(prompt); });
    return preset ? preset.id : undefined;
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
    const preset = presetById(presetList.value);
    if (preset)
      promptField.value = inPageLanguage(preset.prompt);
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
    showKeyService();
  }

  // The choice is written at once, with the rest of the key's settings.
  function chooseAfterAnswer() {
    settings[AFTER_ANSWER_KEY] = afterAnswerList.value;
    saveSettings();
  }

  // Settings that never had a language rule get the text's language with their first
  // OpenAI-compatible service (added, or a service made one); those of the Quillvane service keep
  // none, as before.
  function chooseFirstLanguageRule() {
    if (languageEntry === null || languageEntry.edited || globalSettings === null
        || typeof globalSettings[LANGUAGE_KEY] === 'string')
      return;
    languageEntry.show(TEXT_LANGUAGE);
    languageEntry.edited = true;
  }

  // The rows of a kind show only while the service being edited is of that kind.
  function showServiceRows() {
    const openAi = kindList !== null && kindList.value === OPENAI;
    for (const row of document.querySelectorAll('.openai-only'))
      row.hidden = !openAi;
    for (const row of document.querySelectorAll('.quillvane-only'))
      row.hidden = openAi;
  }

  function fillList(list, options) {
    const chosen = list.value;
    list.replaceChildren(...options.map(function ([value, label]) { return new Option(label, value); }));
    list.value = chosen;
  }

  // The key's choice. A key whose service was removed uses the first one, and says so until the
  // user picks again.
  function showKeyService() {
    if (keyServiceList === null)
      return;
    const list = services();
    const id = asText(settings[KEY_SERVICE]);
    const own = serviceById(list, id);
    const first = list[0];
    fillList(keyServiceList, [['', first ? text('service_default_named', { name: serviceName(first) })
      : text('service_default')]]
      .concat(list.map(function (service) { return [asText(service.id), serviceName(service)]; })));
    keyServiceList.value = own ? id : '';
    serviceGone.hidden = own !== undefined || id === '';
    serviceGone.textContent = serviceGone.hidden ? ''
      : (first ? text('service_gone_named', { name: serviceName(first) }) : text('service_gone'));
    // The key's own model, for a service that takes one; its field says which one it replaces.
    const used = own || first;
    for (const row of document.querySelectorAll('.key-openai-only'))
      row.hidden = !isOpenAi(used);
    if (modelField !== null) {
      const model = used ? asText(used.model).trim() : '';
      modelField.placeholder = model !== '' ? text('model_default', { model: model }) : text('model_placeholder');
    }
  }

  // The choice is written at once, with the rest of the key's settings; "Default" is no choice.
  function chooseKeyService() {
    if (keyServiceList.value !== '')
      settings[KEY_SERVICE] = keyServiceList.value;
    else
      delete settings[KEY_SERVICE];
    saveSettings();
    showKeyService();
  }

  function showServiceField(entry, service) {
    const value = memberValue(service, entry.member);
    if (entry.edited || isEditing(entry.field))
      return;
    entry.field.value = value;
  }

  // The list, and below it the service being edited (the first, when that one has gone).
  function showServices() {
    const list = services();
    if (servicesList !== null) {
      fillList(servicesList, list.map(function (service) { return [asText(service.id), serviceName(service)]; }));
      if (!editedPicked || !serviceById(list, editedId))
        editedId = list.length !== 0 ? asText(list[0].id) : '';
      servicesList.value = editedId;
      removeButton.disabled = list.length < 2;
      makeDefaultButton.disabled = list.length === 0 || list[0].id === editedId;
    }
    const service = serviceById(list, editedId);
    for (const entry of serviceFields) {
      if (service !== undefined)
        showServiceField(entry, service);
    }
    for (const secret of secretFields)
      showSecret(secret, service);
    showServiceRows();
    showKeyService();
    showKeyToken();
  }

  // The service is named as the list names it now; one the list does not hold yet (Use adds it),
  // as the plugin named it.
  function showKeyToken() {
    if (keyTokenBox === null)
      return;
    keyTokenBox.hidden = keyTokenQuestion === null;
    if (keyTokenQuestion === null)
      return;
    const service = serviceById(services(), keyTokenQuestion.service);
    const name = service ? serviceName(service) : asText(keyTokenQuestion.name).trim() || 'Quillvane';
    keyTokenText.textContent = text('key_token_question', { service: name });
  }

  function askAboutKeyToken(question) {
    keyTokenQuestion = typeof question.id === 'number' && typeof question.service === 'string' ? question : null;
    showKeyToken();
  }

  // The plugin says what waits next once it has the answer.
  function answerKeyToken(answer) {
    if (keyTokenQuestion === null)
      return;
    send({ event: 'sendToPlugin', action: action, context: context,
      payload: { [KEY_TOKEN]: { id: keyTokenQuestion.id, service: keyTokenQuestion.service, answer: answer } } });
    keyTokenQuestion = null;
    showKeyToken();
  }

  // A secret shown or typed belongs to the service it was shown or typed for.
  function leaveEditedService() {
    globalSave.flush();
    for (const secret of secretFields) {
      sendSecret(secret);
      if (secret.revealed) {
        secret.revealed = false;
        secret.field.value = '';
      }
    }
  }

  function pickEditedService() {
    leaveEditedService();
    editedId = servicesList.value;
    editedPicked = true;
    checkResult.textContent = '';
    checkResult.className = 'check-result';
    showServices();
  }

  function addService() {
    leaveEditedService();
    const service = { id: newServiceId(), name: text('service_new'), kind: OPENAI, base_url: '', model: '' };
    setServiceSecret(service, '');
    listEdits.push({ add: service });
    chooseFirstLanguageRule();
    editedId = service.id;
    editedPicked = true;
    showServices();
    saveGlobalSettings();
    document.getElementById('service_name').select();
  }

  // Keys that used it go to the first service, and their pages say so.
  function removeService() {
    if (services().length < 2)
      return;
    globalSave.flush();
    listEdits.push({ remove: editedId });
    showServices();
    saveGlobalSettings();
  }

  // Keys that pick none follow it.
  function makeDefault() {
    globalSave.flush();
    listEdits.push({ first: editedId });
    showServices();
    saveGlobalSettings();
  }

  function editServiceField(entry) {
    entry.edited = true;
    entry.serviceId = editedId;
    editedPicked = true;
  }


  function showGlobalField(entry, value) {
    if (typeof value !== 'string' || entry.edited || entry.editing())
      return;
    entry.show(value);
  }

  // In the global settings, the services whose secret the keychain holds: { <service id>: true }.
  function isMarked(serviceId) {
    const marks = globalSettings !== null ? parseJson(globalSettings[KEYCHAIN_MARKS]) : {};
    return typeof serviceId === 'string' && serviceId !== '' && marks[serviceId] === true;
  }

  function unusableKeychain() {
    return secretStore !== null && secretStore.keychain === 'unusable';
  }

  // A secret the keychain holds is never on the page unless the user asks for it with Show; one
  // the global settings still hold (no keychain, or not moved yet) shows as before.
  function showSecret(secret, service) {
    const marked = service !== undefined && isMarked(service.id) && !unusableKeychain();
    secret.field.placeholder = marked ? text('keychain_saved_placeholder') : secret.placeholder;
    if (!secret.edited && !isEditing(secret.field) && !secret.revealed)
      secret.field.value = marked || service === undefined ? '' : serviceSecret(service);
    if (secret.store === null)
      return;
    if (unusableKeychain()) {
      secret.store.textContent = text('keychain_unusable', { reason: asText(secretStore.reason) });
      secret.store.className = 'hint store unusable';
    } else {
      secret.store.textContent = marked ? text('keychain_saved') : '';
      secret.store.className = 'hint store';
    }
  }

  function showSecrets() {
    const service = serviceById(services(), editedId);
    for (const secret of secretFields)
      showSecret(secret, service);
  }

  // Only over the page's own connection to the plugin, never into any settings; with the id of
  // the service it was typed for.
  function sendSecret(secret, now = false) {
    secret.save.cancel();
    if (!secret.edited)
      return;
    // The plugin forgets a service's secret when its address or kind changes: one typed for the
    // new address goes after it.
    if (!now && destinationEdited(secret.serviceId)) {
      if (!afterGlobalSave.includes(secret.sendLater))
        afterGlobalSave.push(secret.sendLater);
      globalSave.flush();
      return;
    }
    secret.edited = false;
    secret.revealed = false;
    send({ event: 'sendToPlugin', action: action, context: context,
      payload: { secret: secret.serviceId, value: secret.field.value.trim() } });
  }

  function destinationEdited(serviceId) {
    return serviceFields.some(function (entry) {
      return (entry.member === 'base_url' || entry.member === 'kind') && entry.edited && entry.serviceId === serviceId;
    });
  }

  // The address a Base URL names: blanks and trailing slashes aside.
  function addressOf(baseUrl) {
    const text = asText(baseUrl).trim();
    try {
      return new URL(text).href.replace(/\/+$/, '');
    } catch (e) {
      return text.replace(/\/+$/, '');
    }
  }

  function showRevealed(revealed) {
    if (revealed.secret !== editedId)
      return;
    for (const secret of secretFields) {
      if (secret.edited || secret.field.type !== 'text' || secret.field.value !== '' || secret.field.closest('[hidden]'))
        continue;
      secret.field.value = asText(revealed.value);
      secret.revealed = true;
    }
  }

  function showSecretStore(store) {
    secretStore = store;
    showSecrets();
  }

  // A list shows its default for a value that is none of its choices.
  function shownValue(key, value) {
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
    showServices();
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
    // The plugin sends a saved key only to the address it was saved with.
    if (result.key_withheld === true || keyLeftBehind) {
      const note = document.createElement('span');
      note.className = 'check-note';
      note.textContent = text('key_withheld');
      checkResult.append(note);
    }
    checkButton.disabled = false;
  }

  // The plugin asks the service, with what the fields show now; the answer comes back as a
  // sendToPropertyInspector message.
  function checkService() {
    for (const secret of secretFields)
      sendSecret(secret);
    const field = function (id) { return document.getElementById(id).value.trim(); };
    const question = { check: OPENAI, service_id: editedId, openai_base_url: field('openai_base_url') };
    // An empty field over a key the keychain holds leaves the key to the plugin; but a saved key
    // goes only to the address it was saved with, which the check is about to change.
    const saved = serviceById(services(), editedId);
    keyLeftBehind = field('openai_api_key') === '' && saved !== undefined
      && (isMarked(editedId) || serviceSecret(saved) !== '')
      && addressOf(field('openai_base_url')) !== addressOf(saved.base_url);
    if (field('openai_api_key') !== '' || !isMarked(editedId) || unusableKeychain() || keyLeftBehind)
      question.openai_api_key = field('openai_api_key');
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

  // Show asks the plugin for a secret the keychain holds; Hide takes it off the page again.
  function toggleSecret(field, toggle) {
    const visible = field.type === 'password';
    field.type = visible ? 'text' : 'password';
    toggle.textContent = text(visible ? 'hide' : 'show');
    toggle.setAttribute('aria-pressed', visible ? 'true' : 'false');
    const secret = secretFields.find(function (candidate) { return candidate.field === field; });
    if (!secret)
      return;
    if (visible && field.value === '' && !secret.edited && isMarked(editedId))
      send({ event: 'sendToPlugin', action: action, context: context, payload: { reveal: editedId } });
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
      if (payload[KEY_TOKEN] !== undefined)
        askAboutKeyToken(parseJson(payload[KEY_TOKEN]));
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
      presetList.add(new Option(inPageLanguage(preset.name), preset.id));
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
    if (entry.field === withoutCopyList) {
      entry.field.addEventListener('change', function () {
        entry.edited = true;
        saveGlobalSettings();
      });
      continue;
    }
    entry.field.addEventListener('input', function () {
      entry.edited = true;
      globalSave.schedule();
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
  for (const entry of serviceFields) {
    if (entry.field === kindList) {
      entry.field.addEventListener('change', function () {
        editServiceField(entry);
        // A token or key belongs to the service it was made for: a service of another kind,
        // at another address, never receives it.
        for (const secret of secretFields) {
          secret.save.cancel();
          secret.field.value = '';
          secret.edited = false;
          secret.revealed = false;
        }
        send({ event: 'sendToPlugin', action: action, context: context, payload: { secret: editedId, value: '' } });
        showServiceRows();
        if (kindList.value === OPENAI)
          chooseFirstLanguageRule();
        saveGlobalSettings();
      });
      continue;
    }
    entry.field.addEventListener('input', function () {
      editServiceField(entry);
      globalSave.schedule();
    });
    entry.field.addEventListener('change', globalSave.flush);
    entry.field.addEventListener('blur', globalSave.flush);
  }
  if (keyServiceList !== null)
    keyServiceList.addEventListener('change', chooseKeyService);
  if (servicesList !== null) {
    servicesList.addEventListener('change', pickEditedService);
    addButton.addEventListener('click', addService);
    removeButton.addEventListener('click', removeService);
    makeDefaultButton.addEventListener('click', makeDefault);
  }
  for (const secret of secretFields) {
    secret.placeholder = secret.field.placeholder;
    secret.save = debounced(function () { sendSecret(secret); });
    secret.sendLater = function () { sendSecret(secret); };
    secret.field.addEventListener('input', function () {
      secret.edited = true;
      secret.serviceId = editedId;
      editedPicked = true;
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
  if (keyTokenBox !== null) {
    document.getElementById('key_token_use').addEventListener('click', function () { answerKeyToken('use'); });
    document.getElementById('key_token_discard').addEventListener('click', function () { answerKeyToken('discard'); });
  }
  // A page going away cannot wait for an answer: its edits go into the newest copy it has.
  window.addEventListener('pagehide', function () {
    promptSave.flush();
    globalSave.cancel();
    if (anyGlobalEdited() && globalSettings !== null)
      writeGlobalSettings();
    // After the address they were typed for, when it could be written.
    for (const secret of secretFields)
      sendSecret(secret, true);
  });
  showServices();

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
