// SPDX-License-Identifier: MIT
// The key's own settings: its prompt and preset, what it does after the answer, its service,
// model and temperature. The host replaces a key's settings whole, so every write carries every
// key the page got, including ones it does not show. Key settings travel with shared profiles:
// the page never writes a token there.
(function (Q) {
  'use strict';

  // The presets, from presets.json, which the plugin reads too (a dial steps through them): the
  // build puts the file's list in place of the marker. Each has an "id", and a "name" and a
  // "prompt" in every language the pages speak, keyed as the tables of strings.js are. A key sends
  // the prompt of the page's language; the plugin sends it with the selected text after a blank
  // line, so each one speaks of "the text below", and asks for an answer in the text's language.
  const PRESETS = /* @presets.json */ [];
  const CUSTOM = 'custom';
  const NEW_KEY_PRESET = 'proofread';
  // Where earlier pages kept the token: this page drops it from every key settings object it writes.
  const OLD_KEY_TOKEN = 'api_token';
  const KEY_SERVICE = 'service_id';
  // What a prompt key does with its answer: "window" (also when missing or unknown), "review",
  // "replace", "insert" or "copy".
  const AFTER_ANSWER_KEY = 'after_answer';
  const WINDOW = 'window';
  const AFTER_ANSWER_CHOICES = [WINDOW, 'review', 'replace', 'insert', 'copy'];
  // The preset the prompt is, by id: the plugin opens a proofread's answer as its changes, whatever
  // language the page speaks.
  const PRESET_KEY = 'preset';
  // A key's own temperature for an OpenAI-compatible service, 0 to 2; missing: the service's default.
  const TEMPERATURE_KEY = 'temperature';
  const HIGHEST_TEMPERATURE = 2;

  const promptField = document.getElementById('prompt');
  const presetList = document.getElementById('preset');
  const modelField = document.getElementById('model');
  const afterAnswerList = document.getElementById('after_answer');
  const keyServiceList = document.getElementById(KEY_SERVICE);
  const serviceGone = document.getElementById('service_gone');
  const temperatureField = document.getElementById(TEMPERATURE_KEY);

  // The key's settings as last received or written, without the token.
  let settings = {};
  // The prompt as the user wrote it, which "Custom" brings back after trying a preset.
  let customPrompt = '';

  function withoutToken(object) {
    const copy = Object.assign({}, object);
    delete copy[OLD_KEY_TOKEN];
    return copy;
  }

  function presetById(id) {
    return PRESETS.find(function (preset) { return preset.id === id; });
  }

  // A preset's prompt in any language is that preset: a key set up in one language keeps its
  // prompt, and its preset, when the host speaks another.
  function presetOfPrompt(prompt) {
    const preset = PRESETS.find(function (candidate) { return Object.values(candidate.prompt).includes(prompt); });
    return preset ? preset.id : undefined;
  }

  // An empty model is no model: the key uses its service's.
  function save() {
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
    Q.host.send({ event: 'setSettings', context: Q.host.context(), payload: settings });
  }

  const promptSave = Q.debounced(save);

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
      promptField.value = Q.texts.inPageLanguage(preset.prompt);
    else if (customPrompt !== '')
      promptField.value = customPrompt;
    else
      promptField.focus();
    if (promptField.value !== settings.prompt)
      save();
  }

  function showPresetNames() {
    if (presetList === null)
      return;
    for (const option of presetList.options) {
      const preset = presetById(option.value);
      option.text = preset ? Q.texts.inPageLanguage(preset.name) : Q.text('custom');
    }
  }

  function show(incoming) {
    settings = withoutToken(incoming);
    if (promptField && !Q.isEditing(promptField)) {
      promptField.value = Q.asText(settings.prompt);
      showPreset();
    }
    if (modelField && !Q.isEditing(modelField))
      modelField.value = Q.asText(settings.model);
    if (temperatureField && !Q.isEditing(temperatureField)) {
      const temperature = settings[TEMPERATURE_KEY];
      temperatureField.value = typeof temperature === 'number' ? String(temperature) : Q.asText(temperature);
    }
    if (afterAnswerList) {
      afterAnswerList.value = AFTER_ANSWER_CHOICES.includes(settings[AFTER_ANSWER_KEY]) ? settings[AFTER_ANSWER_KEY] : WINDOW;
      showAfterAnswerHint();
    }
    Q.editor.showServices();
  }

  // The hint says what the chosen choice does, and only that.
  function showAfterAnswerHint() {
    for (const hint of document.querySelectorAll('[data-after-answer]'))
      hint.hidden = hint.dataset.afterAnswer !== afterAnswerList.value;
  }

  // The host opens the page as soon as a key is placed: a key that works at once beats an
  // empty prompt box.
  function startNewKey() {
    if (promptField !== null && Q.asText(settings.prompt) === '') {
      presetList.value = NEW_KEY_PRESET;
      choosePreset();
    }
  }

  // The choice is written at once, with the rest of the key's settings.
  function chooseAfterAnswer() {
    settings[AFTER_ANSWER_KEY] = afterAnswerList.value;
    showAfterAnswerHint();
    save();
  }

  // The key's choice. A key whose service was removed uses the first one, and says so until the
  // user picks again.
  function showKeyService() {
    if (keyServiceList === null)
      return;
    const list = Q.store.services();
    const id = Q.asText(settings[KEY_SERVICE]);
    const own = Q.services.serviceById(list, id);
    const first = list[0];
    const name = Q.editor.serviceName;
    Q.fillList(keyServiceList, [['', first ? Q.text('service_default_named', { name: name(first) })
      : Q.text('service_default')]]
      .concat(list.map(function (service) { return [Q.asText(service.id), name(service)]; })));
    keyServiceList.value = own ? id : '';
    serviceGone.hidden = own !== undefined || id === '';
    serviceGone.textContent = serviceGone.hidden ? ''
      : (first ? Q.text('service_gone_named', { name: name(first) }) : Q.text('service_gone'));
    // The key's own model, for a service that takes one; its field says which one it replaces.
    const used = own || first;
    for (const row of document.querySelectorAll('.key-openai-only'))
      row.hidden = !Q.services.isOpenAi(used);
    if (modelField !== null) {
      const model = used ? Q.asText(used.model).trim() : '';
      modelField.placeholder = model !== '' ? Q.text('model_default', { model: model }) : Q.text('model_placeholder');
    }
  }

  // The choice is written at once, with the rest of the key's settings; "Default" is no choice.
  function chooseKeyService() {
    if (keyServiceList.value !== '')
      settings[KEY_SERVICE] = keyServiceList.value;
    else
      delete settings[KEY_SERVICE];
    save();
    Q.editor.showServices();
  }

  function init() {
    if (presetList !== null) {
      for (const preset of PRESETS)
        presetList.add(new Option(Q.texts.inPageLanguage(preset.name), preset.id));
      presetList.add(new Option(Q.text('custom'), CUSTOM));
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
    if (keyServiceList !== null)
      keyServiceList.addEventListener('change', chooseKeyService);
  }

  Q.key = {
    init, show, startNewKey, showPresetNames, showKeyService, flush: promptSave.flush,
    serviceId() { return Q.asText(settings[KEY_SERVICE]); },
  };
})(window.Quillvane = window.Quillvane || {});
