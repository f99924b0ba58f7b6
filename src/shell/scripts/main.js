// The bridge's main script: the callback table and `invoke`, which turns a call into a promise that
// the call's answer settles.
(function () {
  'use strict';
  const bridge = window.__DESKTOP_BRIDGE__;
  // A second run in the same global (document.open()) leaves the first run's bridge in place.
  if ('invoke' in bridge) return;
  const callbacks = new Map();

  function randomNumber() {
    return crypto.getRandomValues(new Uint32Array(1))[0];
  }

  // Numbers are random and not checked for collisions: a second registration under a number
  // replaces the first.
  function registerCallback(callback, once) {
    const id = randomNumber();
    callbacks.set(id, function (data) {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback === undefined) {
      console.warn(
        'The desktop shell answered a call under the callback number ' + id + ', which has no function ' +
        'registered; the page may have been reloaded while the call was running.');
      return;
    }
    callback(data);
  }

  // Calls made before the bridge can send wait here, looked at every 50 milliseconds.
  const queued = [];
  let timer = null;

  function send(message) {
    if ('ipc' in bridge) {
      bridge.ipc(message);
      return;
    }
    queued.push(message);
    if (timer !== null) return;
    timer = setInterval(function () {
      if (!('ipc' in bridge)) return;
      clearInterval(timer);
      timer = null;
      for (const waiting of queued.splice(0)) bridge.ipc(waiting);
    }, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise(function (resolve, reject) {
      const callback = registerCallback(function (value) {
        resolve(value);
        unregisterCallback(error);
      }, true);
      const error = registerCallback(function (value) {
        reject(value);
        unregisterCallback(callback);
      }, true);
      send({ cmd: cmd, callback: callback, error: error, payload: payload, options: options });
    });
  }

  function readOnly(name, value) {
    Object.defineProperty(bridge, name, { value: value, enumerable: true });
  }
  readOnly('callbacks', callbacks);
  readOnly('registerCallback', registerCallback);
  readOnly('unregisterCallback', unregisterCallback);
  readOnly('runCallback', runCallback);
  readOnly('invoke', invoke);
  // The direct message pattern: a call message goes straight to postMessage.
  readOnly('ipc', function (message) {
    bridge.postMessage(message);
  });
  Object.defineProperty(window, '__DESKTOP_PATTERN__', { value: Object.freeze({ pattern: 'direct' }) });
})();
