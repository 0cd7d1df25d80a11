// SPDX-License-Identifier: MIT
// Settings page of a Quillvane key, shared by both actions. The host shows the page and calls
// connectElgatoStreamDeckSocket; the page then talks to the host over its local WebSocket.
// The token never goes to the console: hosts keep console output in their logs.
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

  const promptField = document.getElementById('prompt');
  const presetList = document.getElementById('preset');
  const tokenField = document.getElementById('api_token');
  const tokenToggle = document.getElementById('token_toggle');

  let socket = null;
  let context = '';
  const waitingForOpen = [];
  // The key's settings as last received or written, without the token.
  let settings = {};
  // Null until the host has sent them: they are one object that the host replaces whole, so
  // a write before then would wipe every other global setting.
  let globalSettings = null;
  // The user changed the token field since the token was last written.
  let tokenEdited = false;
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

  function debounced(action) {
    let timer = null;
    return {
      schedule() {
        clearTimeout(timer);
        timer = setTimeout(function () {
          timer = null;
          action();
        }, SAVE_DELAY_MS);
      },
      flush() {
        if (timer !== null)
          action();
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
  // including ones it does not show.
  function saveSettings() {
    promptSave.cancel();
    settings = withoutToken(settings);
    if (promptField)
      settings.prompt = promptField.value;
    send({ event: 'setSettings', context: context, payload: settings });
  }

  function saveToken() {
    tokenSave.cancel();
    if (!tokenEdited || globalSettings === null)
      return;
    tokenEdited = false;
    const token = tokenField.value.trim();
    if (token === globalSettings[TOKEN_KEY])
      return;
    globalSettings = Object.assign({}, globalSettings, { [TOKEN_KEY]: token });
    send({ event: 'setGlobalSettings', context: context, payload: globalSettings });
  }

  const promptSave = debounced(saveSettings);
  const tokenSave = debounced(saveToken);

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
  }

  function showToken(token) {
    if (typeof token !== 'string' || tokenEdited || isEditing(tokenField))
      return;
    tokenField.value = token;
  }

  function showGlobalSettings(incoming) {
    globalSettings = Object.assign({}, incoming);
    showToken(globalSettings[TOKEN_KEY]);
    // A token typed before the global settings came is written now that they are known.
    if (tokenEdited && !tokenSave.pending())
      saveToken();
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
      showToken(payload[TOKEN_KEY]);
    else if (message.event === 'didReceiveSettings')
      showSettings(parseJson(payload.settings));
    else if (message.event === 'didReceiveGlobalSettings')
      showGlobalSettings(parseJson(payload.settings));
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
    promptField.addEventListener('change', promptSave.flush);
    promptField.addEventListener('blur', promptSave.flush);
  }
  tokenField.addEventListener('input', function () {
    tokenEdited = true;
    tokenSave.schedule();
  });
  tokenField.addEventListener('change', tokenSave.flush);
  tokenField.addEventListener('blur', tokenSave.flush);
  tokenToggle.addEventListener('click', function () {
    setTokenVisible(tokenField.type === 'password');
  });
  window.addEventListener('pagehide', function () {
    promptSave.flush();
    tokenSave.flush();
  });

  window.connectElgatoStreamDeckSocket = function (inPort, inUUID, inRegisterEvent, inInfo, inActionInfo) {
    context = String(inUUID);
    const actionInfo = parseJson(inActionInfo);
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
      socket.send(JSON.stringify({ event: 'getGlobalSettings', context: context }));
      for (const message of waitingForOpen.splice(0))
        socket.send(JSON.stringify(message));
    });
    socket.addEventListener('message', onMessage);
  };
})();
