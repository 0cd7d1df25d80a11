// SPDX-License-Identifier: MIT
// The global settings, shared by all keys: one object that the host replaces whole. Other keys'
// pages (which a host may keep loaded all along) and the plugin write it too, and tell no page
// of it, so every save asks the host for its copy first and the edits are written into the
// answer. The edits themselves live with the rows that make them (sharedSettings, servicesEditor).
(function (Q) {
  'use strict';

  const S = Q.services;
  // Null until the host has sent them: a write before then would wipe every other global setting.
  let globalSettings = null;
  // Set from asking the host for the global settings until its answer: edits are written only
  // into an answer given after they were made.
  let asked = false;
  // What waits for the edits being saved (a connection check, a secret for a new address).
  const afterSave = [];
  // Services added, removed or moved first here and not yet written.
  const listEdits = [];

  function current() {
    return globalSettings;
  }

  // The services as the page shows them: the newest it has, with its own additions and removals.
  function services() {
    return S.withListEdits(S.storedServices(globalSettings || {}), listEdits);
  }

  function isMarked(serviceId) {
    return S.isMarked(globalSettings, serviceId);
  }

  function anyEdited() {
    return listEdits.length !== 0 || Q.shared.anyEdited() || Q.editor.anyEdited();
  }

  function ask() {
    asked = true;
    Q.host.send({ event: 'getGlobalSettings', context: Q.host.context() });
  }

  // The host's copy may be newer than the page's: each save asks for it first.
  function save() {
    typing.cancel();
    if (anyEdited() && !asked)
      ask();
    else if (!anyEdited())
      runAfterSave();
  }

  function runAfterSave() {
    for (const run of afterSave.splice(0))
      run();
  }

  // Whether an edit waits: none made, or the field the user is typing in, whose pause asks again.
  function holdBack(entry) {
    return !entry.edited || (typing.pending() && entry.editing());
  }

  // Every edit goes into the global settings just received, in one write. The first write
  // stores the list of services.
  function write() {
    const changes = Q.shared.changes(globalSettings);
    const list = S.withListEdits(S.storedServices(globalSettings), listEdits);
    const listEdited = listEdits.splice(0).length !== 0;
    const edited = Q.editor.applyEdits(list);
    if (listEdited || edited.changed
        || (Object.keys(changes).length !== 0 && !Array.isArray(globalSettings[S.SERVICES_KEY])))
      changes[S.SERVICES_KEY] = list;
    if (Object.keys(changes).length !== 0) {
      globalSettings = S.withoutLeftoverSecrets(Object.assign({}, globalSettings, changes));
      Q.host.send({ event: 'setGlobalSettings', context: Q.host.context(), payload: globalSettings });
      for (const id of edited.forgetSecret)
        Q.host.toPlugin({ secret: id, value: '' });
      Q.editor.showServices();
    }
    runAfterSave();
  }

  // Whatever the page asked, and whoever else asked (a host may answer every page), these are
  // at least as new as the question: the edits waiting for them are written now.
  function received(incoming) {
    globalSettings = Object.assign({}, incoming);
    Q.shared.show(globalSettings);
    Q.editor.showServices();
    if (!asked)
      return;
    asked = false;
    write();
  }

  // A page going away cannot wait for an answer: its edits go into the newest copy it has.
  function writeBeforeLeaving() {
    typing.cancel();
    if (anyEdited() && globalSettings !== null)
      write();
  }

  function whenSaved(run) {
    if (!afterSave.includes(run))
      afterSave.push(run);
  }

  function editList(edit) {
    listEdits.push(edit);
  }

  const typing = Q.debounced(save);

  Q.store = {
    current, services, isMarked, ask, save, received, writeBeforeLeaving, whenSaved, editList, holdBack,
    asking() { return asked; },
    schedule: typing.schedule, flush: typing.flush,
  };
})(window.Quillvane = window.Quillvane || {});
