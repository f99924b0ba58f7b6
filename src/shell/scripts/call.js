// The bridge's call script: how a call message reaches the shell and how its answer comes back.
//
// Two routes. The request route is a POST to the bridge's own scheme, answered in the response. The
// message route is one JSON text handed to the global `ipc.postMessage`; it is used for the rest of
// the page's life once the request route has failed. `ipc` is defined here too: it hands the text
// to the relay, a script of the shell in a script world that the page cannot reach, which adds this
// document's address and posts both to the shell; the relay hands the shell's answer back here.
//
// The call key lives only in this closure. What the page could replace later (fetch, JSON, String,
// the event methods) is taken while the document is still empty, so the key never passes through the
// page's code, and the relay and this script talk through two detached elements that only they hold:
// each makes one and hands it to the other in a single event on the still empty document, before any
// script of the page can listen. Whatever carries the key to the engine (a fetch's options and
// headers, an event's options) is an object without a prototype: the engine reads such an object's
// own members only, so no getter, iterator or method that the page puts on a prototype is asked.
(function () {
  'use strict';
  const CALL_KEY = __RENDER_CALL_KEY__;
  const OS_NAME = __BUILD_OS_NAME__;
  const CHANNEL_FETCH_COMMAND = __RENDER_CHANNEL_FETCH_COMMAND__;
  const BRIDGE_SCHEME = __RENDER_BRIDGE_SCHEME__;
  const ASSET_SCHEME = __RENDER_ASSET_SCHEME__;
  const HELLO_EVENT = __RENDER_HELLO_EVENT__;
  const MESSAGE_EVENT = __RENDER_MESSAGE_EVENT__;
  const ANSWER_EVENT = __RENDER_ANSWER_EVENT__;
  // An object with a method under this name is sent as what the method returns.
  const TO_PAYLOAD = '__DESKTOP_TO_PAYLOAD__';

  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const StringClass = String;
  const hasOwn = Object.hasOwn;
  const fromEntries = Object.fromEntries;
  const arrayFrom = Array.from;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encodeComponent = encodeURIComponent;
  const fetchResource = window.fetch;
  const HeadersClass = Headers;
  const headerEntries = Headers.prototype.entries;
  const CustomEventClass = CustomEvent;
  const MouseEventClass = MouseEvent;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const removeEventListener = EventTarget.prototype.removeEventListener;
  const MapClass = Map;
  const Uint8ArrayClass = Uint8Array;
  const ArrayBufferClass = ArrayBuffer;
  const bridge = window.__DESKTOP_BRIDGE__;

  // --- The message channel to the relay ---------------------------------------------------------

  const ownPort = document.createElement('span');
  let relayPort = null;
  // Texts sent before the relay answered, by number: own members of an object without a prototype,
  // since an array's push or index setters could be the page's.
  const waiting = { __proto__: null };
  let waitingCount = 0;

  function sendToRelay(text) {
    apply(dispatchEvent, relayPort, [new CustomEventClass(MESSAGE_EVENT, { __proto__: null, detail: text })]);
  }

  function greet() {
    apply(dispatchEvent, document, [new MouseEventClass(HELLO_EVENT, { relatedTarget: ownPort })]);
  }

  // Greetings count only while the document is still empty: the engine runs these scripts when the
  // root element has just been made, before anything goes into it, and a script of the page cannot
  // run before something has. So a greeting of the page's own is never taken for the relay's.
  function documentStillEmpty() {
    const root = document.documentElement;
    return root === null || root.firstChild === null;
  }

  function onHello(event) {
    const port = event.relatedTarget;
    if (port === ownPort || port === null || relayPort !== null || !documentStillEmpty()) return;
    relayPort = port;
    apply(removeEventListener, document, [HELLO_EVENT, onHello, true]);
    greet();
    for (let i = 0; i < waitingCount; i++) {
      const text = waiting[i];
      delete waiting[i];
      sendToRelay(text);
    }
    waitingCount = 0;
  }

  function postMessage(message) {
    const text = StringClass(message);
    if (relayPort === null) {
      defineProperty(waiting, waitingCount++, { value: text, configurable: true });
      return;
    }
    sendToRelay(text);
  }

  // An answer of the shell to a message of this document: run the call's callback with the value,
  // fetch a parked value first, or write the shell's complaint to the console.
  function onAnswer(event) {
    const text = event.detail;
    if (typeof text !== 'string') return;
    let answer;
    try {
      answer = parse(text);
    } catch (failure) {
      return;
    }
    if (answer === null || typeof answer !== 'object') return;
    if (hasOwn(answer, 'consoleError')) {
      console.error(answer.consoleError);
    } else if (hasOwn(answer, 'value')) {
      bridge.runCallback(answer.callback, answer.value);
    } else if (hasOwn(answer, 'bytes')) {
      bridge.runCallback(answer.callback, new Uint8ArrayClass(answer.bytes).buffer);
    } else if (hasOwn(answer, 'channel')) {
      const callback = answer.callback;
      bridge.invoke(CHANNEL_FETCH_COMMAND, {}, { headers: { 'Bridge-Channel-Id': String(answer.channel) } }).then(
        function (value) {
          bridge.runCallback(callback, value);
        },
        function (failure) {
          console.error('The desktop shell could not hand over a large answer: ' + failure);
        });
    }
  }

  apply(addEventListener, ownPort, [ANSWER_EVENT, onAnswer]);
  apply(addEventListener, document, [HELLO_EVENT, onHello, true]);
  greet();

  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: postMessage }) });

  // --- Calls ------------------------------------------------------------------------------------

  // JSON.stringify's replacer: the conversions that make a payload JSON.
  function toJsonValue(key, value) {
    if (value === null || typeof value !== 'object') return value;
    if (value instanceof MapClass) return fromEntries(value);
    if (value instanceof Uint8ArrayClass) return arrayFrom(value);
    if (value instanceof ArrayBufferClass) return arrayFrom(new Uint8ArrayClass(value));
    if (typeof value[TO_PAYLOAD] === 'function') return value[TO_PAYLOAD]();
    return value;
  }

  function isBytes(payload) {
    return payload instanceof ArrayBufferClass || isView(payload) || isArray(payload);
  }

  function fileAddress(filePath, protocol) {
    const scheme = protocol === undefined ? ASSET_SCHEME : protocol;
    const path = encodeComponent(filePath);
    return OS_NAME === 'windows' ? 'http://' + scheme + '.localhost/' + path : scheme + '://localhost/' + path;
  }

  // Set on the first failure of the request route; a new page load starts without it.
  let requestRouteBlocked = false;

  // The request's headers: the caller's, then ours in their place where the names meet. A Headers
  // object would be read through methods of its prototype, which the page can replace, so the
  // caller's headers are read before the key is added and the whole goes out as a plain record
  // (names in lower case, as Headers writes them).
  function requestHeaders(callerHeaders, contentType, message) {
    const record = { __proto__: null };
    if (callerHeaders !== undefined) {
      for (const [name, value] of apply(headerEntries, new HeadersClass(callerHeaders), [])) record[name] = value;
    }
    record['content-type'] = contentType;
    record['bridge-callback'] = StringClass(message.callback);
    record['bridge-error'] = StringClass(message.error);
    record['bridge-call-key'] = CALL_KEY;
    return record;
  }

  function sendByRequest(message) {
    const payload = message.payload;
    const bytes = isBytes(payload);
    const body = bytes ? payload : stringify(payload, toJsonValue);
    const options = message.options;
    const headers = requestHeaders(
      options !== null && typeof options === 'object' ? options.headers : undefined,
      bytes ? 'application/octet-stream' : 'application/json', message);
    const request = apply(fetchResource, window, [
      fileAddress(message.cmd, BRIDGE_SCHEME),
      { __proto__: null, method: 'POST', body: body, headers: headers },
    ]);
    request
      .then(function (response) {
        const id = response.headers.get('Bridge-Response') === 'ok' ? message.callback : message.error;
        const type = String(response.headers.get('Content-Type') || '').split(',')[0];
        const reading =
          type === 'application/json' ? response.json()
          : type === 'text/plain' ? response.text()
          : response.arrayBuffer();
        return reading.then(function (value) {
          return { id: id, value: value };
        });
      })
      .then(
        function (answer) {
          bridge.runCallback(answer.id, answer.value);
        },
        function (failure) {
          console.warn(
            'The desktop shell could not be reached by request, so this page sends its calls as messages ' +
            'from now on. The request failed with: ' + failure);
          requestRouteBlocked = true;
          sendByMessage(message);
        });
  }

  function plainHeaders(headers) {
    if (headers instanceof HeadersClass) return fromEntries(apply(headerEntries, headers, []));
    return headers;
  }

  function sendByMessage(message) {
    const options = message.options !== null && typeof message.options === 'object' ? message.options : {};
    const sent = {
      __proto__: null,
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: { ...options, headers: plainHeaders(options.headers), requestRouteBlocked: true },
      payload: message.payload === undefined ? {} : message.payload,
      __CALL_KEY__: CALL_KEY,
    };
    postMessage(stringify(sent, toJsonValue));
  }

  function postCall(message) {
    if (requestRouteBlocked) {
      sendByMessage(message);
    } else {
      sendByRequest(message);
    }
  }

  Object.defineProperty(bridge, 'postMessage', { value: postCall, enumerable: true });
  Object.defineProperty(bridge, 'fileAddress', { value: fileAddress, enumerable: true });
})();
