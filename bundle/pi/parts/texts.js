// SPDX-License-Identifier: MIT
// The page's texts, from strings.js: the host's language when it has a table for it, else English.
// The page's English is in its HTML, marked with the keys of its texts.
(function (Q) {
  'use strict';

  const STRINGS = window.QUILLVANE_STRINGS;
  let language = 'en';

  // The text of a key in the page's language (English where it has none), {name} filled in.
  function text(key, values) {
    const table = STRINGS[language];
    const found = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : STRINGS.en[key];
    return found.replace(/\{(\w+)\}/g, function (whole, name) {
      return values && name in values ? String(values[name]) : whole;
    });
  }

  // A preset's name or prompt in the page's language, English where it has none.
  function inPageLanguage(texts) {
    return Object.prototype.hasOwnProperty.call(texts, language) ? texts[language] : texts.en;
  }

  // The Stream Deck application names its languages "de" or "zh_CN"; other hosts may send "ja-JP".
  function languageFor(hostLanguage) {
    const parts = Q.asText(hostLanguage).trim().toLowerCase().replace(/-/g, '_').split('_');
    if (parts[0] === 'zh')
      return ['tw', 'hk', 'mo', 'hant'].includes(parts[1]) ? 'zh_TW' : 'zh_CN';
    return Object.prototype.hasOwnProperty.call(STRINGS, parts[0]) ? parts[0] : 'en';
  }

  // The marked texts and the Show/Hide captions; the parts that show texts of their own are
  // told by the page afterwards.
  function showLanguage(hostLanguage) {
    language = languageFor(hostLanguage);
    document.documentElement.lang = language.replace('_', '-');
    for (const element of document.querySelectorAll('[data-i18n]'))
      element.textContent = text(element.dataset.i18n);
    for (const element of document.querySelectorAll('[data-i18n-placeholder]'))
      element.placeholder = text(element.dataset.i18nPlaceholder);
    for (const element of document.querySelectorAll('[data-i18n-label]'))
      element.setAttribute('aria-label', text(element.dataset.i18nLabel));
  }

  Q.text = text;
  Q.texts = { inPageLanguage, showLanguage };
})(window.Quillvane = window.Quillvane || {});
