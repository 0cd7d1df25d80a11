// SPDX-License-Identifier: MIT
// What every part of the page uses: the pause that batches typing, and small field helpers.
(function (Q) {
  'use strict';

  // Typing is batched into one write per pause.
  const SAVE_DELAY_MS = 400;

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

  function isEditing(field) {
    return field !== null && document.activeElement === field;
  }

  function fillList(list, options) {
    const chosen = list.value;
    list.replaceChildren(...options.map(function ([value, label]) { return new Option(label, value); }));
    list.value = chosen;
  }

  Q.debounced = debounced;
  Q.isEditing = isEditing;
  Q.fillList = fillList;
})(window.Quillvane = window.Quillvane || {});
