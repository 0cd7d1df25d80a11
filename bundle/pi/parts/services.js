// SPDX-License-Identifier: MIT
// The services model, pure functions over the global settings as the host keeps them: no page,
// no socket, so node's test runner loads this file alone. The services are objects with a stable
// "id", which a key stores under "service_id" (none: the first service), a "name", a "kind", a
// "base_url", a default "model" and their secret (serviceSecret).
(function (Q) {
  'use strict';

  const QUILLVANE = 'quillvane';
  const OPENAI = 'openai';
  const SERVICES_KEY = 'services';
  const TOKEN_KEY = 'quillvane_api_token';
  // In the global settings, the services whose secret the keychain holds: { <service id>: true }.
  const KEYCHAIN_MARKS = 'keychain';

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

  function serviceById(list, id) {
    return list.find(function (service) { return typeof id === 'string' && id !== '' && service.id === id; });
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

  // Services added, removed or moved first and not yet written: {add: service}, {remove: id} or
  // {first: id}, applied in order.
  function withListEdits(services, edits) {
    for (const edit of edits) {
      if (edit.add && !services.some(function (service) { return service.id === edit.add.id; }))
        services.push(Object.assign({}, edit.add));
      else if (edit.remove)
        services = services.filter(function (service) { return service.id !== edit.remove; });
      else if (edit.first)
        services.sort(function (a, b) { return (b.id === edit.first) - (a.id === edit.first); });
    }
    return services;
  }

  function isOpenAi(service) {
    return service !== undefined && service.kind === OPENAI;
  }

  function memberValue(service, member) {
    if (member === 'kind')
      return isOpenAi(service) ? OPENAI : QUILLVANE;
    return asText(service[member]);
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

  function isMarked(global, serviceId) {
    const marks = global !== null && global !== undefined ? parseJson(global[KEYCHAIN_MARKS]) : {};
    return typeof serviceId === 'string' && serviceId !== '' && marks[serviceId] === true;
  }

  // An id no other service has, made where no clock or counter can repeat it.
  function newServiceId() {
    const bytes = new Uint8Array(6);
    crypto.getRandomValues(bytes);
    return 's-' + Array.from(bytes, function (byte) { return byte.toString(16).padStart(2, '0'); }).join('');
  }

  Q.asText = asText;
  Q.parseJson = parseJson;
  Q.services = {
    QUILLVANE, OPENAI, SERVICES_KEY,
    serviceSecret, setServiceSecret, earlierServices, storedServices, serviceById, withoutLeftoverSecrets,
    withListEdits, isOpenAi, memberValue, addressOf, isMarked, newServiceId,
  };
})(window.Quillvane = window.Quillvane || {});
