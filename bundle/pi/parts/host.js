// SPDX-License-Identifier: MIT
// The page's connection to its host, a local WebSocket. What the page sends before it is open
// waits for it.
(function (Q) {
  'use strict';

  let socket = null;
  let context = '';
  let action = '';
  const waitingForOpen = [];

  function send(message) {
    if (socket === null || socket.readyState !== WebSocket.OPEN) {
      waitingForOpen.push(message);
      return;
    }
    socket.send(JSON.stringify(message));
  }

  // Over the page's own connection to the plugin, never into any settings.
  function toPlugin(payload) {
    send({ event: 'sendToPlugin', action: action, context: context, payload: payload });
  }

  function setPage(uuid, actionId) {
    context = uuid;
    action = actionId;
  }

  // Registers the page, then runs onOpen (which asks for what the page needs first) and sends
  // what waited; every message goes to onMessage, parsed.
  function connect(port, registerEvent, onOpen, onMessage) {
    socket = new WebSocket('ws://127.0.0.1:' + port);
    socket.addEventListener('open', function () {
      socket.send(JSON.stringify({ event: registerEvent, uuid: context }));
      onOpen();
      for (const message of waitingForOpen.splice(0))
        socket.send(JSON.stringify(message));
    });
    socket.addEventListener('message', function (event) { onMessage(Q.parseJson(event.data)); });
  }

  Q.host = { send, toPlugin, setPage, connect, context() { return context; } };
})(window.Quillvane = window.Quillvane || {});
