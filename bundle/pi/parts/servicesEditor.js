// SPDX-License-Identifier: MIT
// The Services section, shared by all keys: the list (add, remove, make default) and the rows of
// the one service being edited. An edit remembers which service it was made on, and goes into
// the global settings through the store.
(function (Q) {
  'use strict';

  const S = Q.services;
  const servicesList = document.getElementById('services_list');
  const addButton = document.getElementById('add_service');
  const removeButton = document.getElementById('remove_service');
  const makeDefaultButton = document.getElementById('make_default');
  const kindList = document.getElementById('service');
  const fields = [['service_name', 'name'], ['service', 'kind'], ['openai_base_url', 'base_url'],
    ['openai_model', 'model']]
    .map(function ([id, member]) {
      const field = document.getElementById(id);
      return { member: member, field: field, edited: false, serviceId: '',
        editing() { return Q.isEditing(field); } };
    })
    .filter(function (entry) { return entry.field !== null; });

  // The id of the service the rows below the list show: the one the key uses (the first, for a
  // key that picks none or one since removed), until the user picks one or edits it.
  let editedId = '';
  let editedPicked = false;

  function serviceName(service) {
    const name = Q.asText(service.name).trim();
    return name !== '' ? name : Q.text('service_unnamed');
  }

  function anyEdited() {
    return fields.some(function (entry) { return entry.edited; });
  }

  // The edits of the rows, made on the list about to be written: whether it changed, and the
  // services whose secret the plugin is to forget. A service removed meanwhile takes the edits
  // made on it along; but for the field the user is typing in, whose pause asks again.
  function applyEdits(list) {
    let changed = false;
    const forgotten = [];
    const forgetSecret = [];
    for (const entry of fields) {
      if (Q.store.holdBack(entry))
        continue;
      entry.edited = false;
      const service = S.serviceById(list, entry.serviceId);
      const value = entry.member === 'name' ? entry.field.value : entry.field.value.trim();
      if (service === undefined || value === S.memberValue(service, entry.member))
        continue;
      // A token or key belongs to the service it was made for: a service of another kind, at
      // another address, never keeps it.
      if (entry.member === 'base_url' && S.addressOf(value) !== S.addressOf(service.base_url))
        forgotten.push(service);
      if (entry.member === 'kind')
        S.setServiceSecret(service, '');
      service[entry.member] = value;
      changed = true;
    }
    for (const service of forgotten) {
      if (S.serviceSecret(service) !== '' || Q.store.isMarked(service.id))
        forgetSecret.push(service.id);
      S.setServiceSecret(service, '');
    }
    return { changed, forgetSecret };
  }

  // Whether the service's address or kind was edited and not yet written.
  function destinationEdited(serviceId) {
    return fields.some(function (entry) {
      return (entry.member === 'base_url' || entry.member === 'kind') && entry.edited && entry.serviceId === serviceId;
    });
  }

  // The rows of a kind show only while the service being edited is of that kind.
  function showServiceRows() {
    const openAi = kindList !== null && kindList.value === S.OPENAI;
    for (const row of document.querySelectorAll('.openai-only'))
      row.hidden = !openAi;
    for (const row of document.querySelectorAll('.quillvane-only'))
      row.hidden = openAi;
  }

  function keyServiceId(list) {
    const own = S.serviceById(list, Q.key.serviceId());
    const used = own !== undefined ? own : list[0];
    return used !== undefined ? Q.asText(used.id) : '';
  }

  // The list, and below it the service being edited (the key's, when that one has gone).
  function showServices() {
    const list = Q.store.services();
    if (servicesList !== null) {
      Q.fillList(servicesList, list.map(function (service) { return [Q.asText(service.id), serviceName(service)]; }));
      if (!editedPicked || !S.serviceById(list, editedId)) {
        const id = keyServiceId(list);
        // A secret shown belongs to the service it was shown for.
        if (id !== editedId)
          Q.secrets.leave();
        editedId = id;
      }
      servicesList.value = editedId;
      removeButton.disabled = list.length < 2;
      makeDefaultButton.disabled = list.length === 0 || list[0].id === editedId;
    }
    const service = S.serviceById(list, editedId);
    for (const entry of fields) {
      if (service !== undefined && !entry.edited && !Q.isEditing(entry.field))
        entry.field.value = S.memberValue(service, entry.member);
    }
    Q.secrets.show(service);
    showServiceRows();
    Q.key.showKeyService();
    Q.keyToken.show();
  }

  function edit(entry) {
    entry.edited = true;
    entry.serviceId = editedId;
    editedPicked = true;
  }

  // A secret shown or typed belongs to the service it was shown or typed for.
  function leaveEditedService() {
    Q.store.flush();
    Q.secrets.leave();
  }

  function pickEditedService() {
    leaveEditedService();
    editedId = servicesList.value;
    editedPicked = true;
    Q.check.clear();
    showServices();
  }

  function addService() {
    leaveEditedService();
    const service = { id: S.newServiceId(), name: Q.text('service_new'), kind: S.OPENAI, base_url: '', model: '' };
    S.setServiceSecret(service, '');
    Q.store.editList({ add: service });
    Q.shared.chooseFirstLanguageRule();
    editedId = service.id;
    editedPicked = true;
    showServices();
    Q.store.save();
    document.getElementById('service_name').select();
  }

  // Keys that used it go to the first service, and their pages say so.
  function removeService() {
    if (Q.store.services().length < 2)
      return;
    Q.store.flush();
    Q.store.editList({ remove: editedId });
    showServices();
    Q.store.save();
  }

  // Keys that pick none follow it.
  function makeDefault() {
    Q.store.flush();
    Q.store.editList({ first: editedId });
    showServices();
    Q.store.save();
  }

  // A token or key belongs to the service it was made for: a service of another kind, at
  // another address, never receives it.
  function changeKind(entry) {
    edit(entry);
    Q.secrets.forgetTyped();
    Q.host.toPlugin({ secret: editedId, value: '' });
    showServiceRows();
    if (kindList.value === S.OPENAI)
      Q.shared.chooseFirstLanguageRule();
    Q.store.save();
  }

  function init() {
    for (const entry of fields) {
      if (entry.field === kindList) {
        entry.field.addEventListener('change', function () { changeKind(entry); });
        continue;
      }
      entry.field.addEventListener('input', function () {
        edit(entry);
        Q.store.schedule();
      });
      entry.field.addEventListener('change', Q.store.flush);
      entry.field.addEventListener('blur', Q.store.flush);
    }
    if (servicesList !== null) {
      servicesList.addEventListener('change', pickEditedService);
      addButton.addEventListener('click', addService);
      removeButton.addEventListener('click', removeService);
      makeDefaultButton.addEventListener('click', makeDefault);
    }
  }

  Q.editor = {
    init, showServices, applyEdits, anyEdited, destinationEdited, serviceName,
    editedId() { return editedId; },
    // A secret typed makes the service the one being edited.
    keepEdited() { editedPicked = true; },
  };
})(window.Quillvane = window.Quillvane || {});
