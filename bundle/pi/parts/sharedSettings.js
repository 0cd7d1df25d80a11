// SPDX-License-Identifier: MIT
// The page-wide rows, global settings under their own key: where the selection cannot be copied,
// the instructions for every prompt and the language of the answers.
(function (Q) {
  'use strict';

  // Where no copy chord can be sent: "show" the clipboard's text first (also when missing) or "send" it.
  const WITHOUT_COPY_KEY = 'without_copy';
  const SEND_CLIPBOARD = 'send';
  // The language of the answers: "text" (the language of the text sent), "none", or a language's
  // name. Settings without it have no rule; the first OpenAI-compatible service sets "text".
  const LANGUAGE_KEY = 'answer_language';
  const TEXT_LANGUAGE = 'text';
  const NO_LANGUAGE_RULE = 'none';
  const NAMED_LANGUAGE = 'named';

  const withoutCopyList = document.getElementById(WITHOUT_COPY_KEY);
  const languageList = document.getElementById(LANGUAGE_KEY);
  const languageName = document.getElementById('answer_language_name');

  const fields = [WITHOUT_COPY_KEY, 'instructions']
    .map(function (key) {
      const field = document.getElementById(key);
      return {
        key: key, field: field, edited: false,
        read() { return field.value.trim(); },
        show(value) { field.value = value; },
        editing() { return Q.isEditing(field); },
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
    editing() { return Q.isEditing(languageList) || Q.isEditing(languageName); },
  };
  if (languageEntry !== null)
    fields.push(languageEntry);

  // A list shows its default for a value that is none of its choices.
  function shownValue(key, value) {
    if (key === WITHOUT_COPY_KEY)
      return value === SEND_CLIPBOARD ? SEND_CLIPBOARD : 'show';
    if (key === LANGUAGE_KEY)
      return typeof value === 'string' ? value : NO_LANGUAGE_RULE;
    return value;
  }

  function show(global) {
    for (const entry of fields) {
      const value = shownValue(entry.key, global[entry.key]);
      if (typeof value !== 'string' || entry.edited || entry.editing())
        continue;
      entry.show(value);
    }
  }

  // The edits to write into these settings, but for the field the user is typing in.
  function changes(global) {
    const found = {};
    for (const entry of fields) {
      if (Q.store.holdBack(entry))
        continue;
      entry.edited = false;
      const value = entry.read();
      if (value !== global[entry.key])
        found[entry.key] = value;
    }
    return found;
  }

  function anyEdited() {
    return fields.some(function (entry) { return entry.edited; });
  }

  // Settings that never had a language rule get the text's language with their first
  // OpenAI-compatible service (added, or a service made one); those of the Quillvane service keep
  // none, as before.
  function chooseFirstLanguageRule() {
    const global = Q.store.current();
    if (languageEntry === null || languageEntry.edited || global === null
        || typeof global[LANGUAGE_KEY] === 'string')
      return;
    languageEntry.show(TEXT_LANGUAGE);
    languageEntry.edited = true;
  }

  function init() {
    for (const entry of fields) {
      if (entry === languageEntry)
        continue;
      // A choice is written at once.
      if (entry.field === withoutCopyList) {
        entry.field.addEventListener('change', function () {
          entry.edited = true;
          Q.store.save();
        });
        continue;
      }
      entry.field.addEventListener('input', function () {
        entry.edited = true;
        Q.store.schedule();
      });
      entry.field.addEventListener('change', Q.store.flush);
      entry.field.addEventListener('blur', Q.store.flush);
    }
    if (languageEntry === null)
      return;
    // A named language waits for its name, which is written as typed.
    languageList.addEventListener('change', function () {
      languageName.hidden = languageList.value !== NAMED_LANGUAGE;
      if (languageList.value === NAMED_LANGUAGE && languageName.value.trim() === '') {
        languageName.focus();
        return;
      }
      languageEntry.edited = true;
      Q.store.save();
    });
    languageName.addEventListener('input', function () {
      languageEntry.edited = true;
      Q.store.schedule();
    });
    languageName.addEventListener('change', Q.store.flush);
    languageName.addEventListener('blur', Q.store.flush);
  }

  Q.shared = { init, show, changes, anyEdited, chooseFirstLanguageRule };
})(window.Quillvane = window.Quillvane || {});
