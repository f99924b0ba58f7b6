// The bridge's call script: how a call message reaches the shell and how its answer comes back.
//
// Two routes. The request route is a POST to the bridge's own scheme, answered in the response. The
// message route is one JSON text handed to the shell's message channel; it is used for the rest of
// the page's life once the request route has failed. Both leave through the relay, a script of the
// shell in a script world that the page cannot reach: it alone holds the call key and adds it to
// every call, so nothing in this world (which the page shares, and can rig before and after this
// script runs) ever sees the key. `ipc` is defined here too: it hands a text to the relay as it is.
//
// The relay and this script talk through two detached elements that only they hold: each makes one
// and hands it to the other in a single event on the still empty document, before any script of
// the page can listen. What the page can replace later (JSON, String, the array and string methods)
// is taken while the document is still empty, so that a call's text is the one the page asked for.
(function () {
  'use strict';
  // The scripts run again in the same global when document.open() reopens the document, and when a
  // frame's first, empty window takes in the frame's document. The first run's call script goes on
  // serving the page and nothing is taken anew: it only links up with the new document's relay.
  const RELINK = Symbol.for('quorel-bridge-relink');
  const firstRun = window.__DESKTOP_BRIDGE__[RELINK];
  if (typeof firstRun === 'function') {
    firstRun();
    return;
  }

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
  const arrayBufferSlice = ArrayBuffer.prototype.slice;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const stringify = JSON.stringify;
  const indexOf = String.prototype.indexOf;
  const slice = String.prototype.slice;
  const cryptoSource = window.crypto;
  const getRandomValues = cryptoSource.getRandomValues;
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const typedArrayLength = Object.getOwnPropertyDescriptor(typedArrayPrototype, 'length').get;
  const typedArrayName = Object.getOwnPropertyDescriptor(typedArrayPrototype, Symbol.toStringTag).get;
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

  // --- The channel to the relay ------------------------------------------------------------------

  const ownPort = document.createElement('span');
  let relayPort = null;
  // The document whose relay this script is linked to, or is waiting to link to.
  let linkedDocument = document;
  // What was handed over before the relay answered, by number: own members of an object without a
  // prototype, since an array's push or index setters could be the page's.
  const waiting = { __proto__: null };
  let waitingCount = 0;

  function dispatchToRelay(detail) {
    apply(dispatchEvent, relayPort, [new CustomEventClass(MESSAGE_EVENT, { __proto__: null, detail: detail })]);
  }

  function toRelay(detail) {
    if (relayPort === null) {
      defineProperty(waiting, waitingCount++, { value: detail, configurable: true });
      return;
    }
    dispatchToRelay(detail);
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
    if (port === ownPort || port === null || relayPort !== null || document !== linkedDocument ||
        !documentStillEmpty()) {
      return;
    }
    relayPort = port;
    apply(removeEventListener, document, [HELLO_EVENT, onHello, true]);
    greet();
    for (let i = 0; i < waitingCount; i++) {
      const detail = waiting[i];
      delete waiting[i];
      dispatchToRelay(detail);
    }
    waitingCount = 0;
  }

  function postMessage(message) {
    toRelay({ __proto__: null, text: StringClass(message) });
  }

  // An answer that the relay hands back: a call's value for its callback (by request or as a
  // message), a parked value to fetch first, the failure of a request, or the shell's complaint
  // about a message, for the console.
  function onAnswer(event) {
    const answer = event.detail;
    if (answer === null || typeof answer !== 'object') return;
    if (hasOwn(answer, 'request')) {
      const message = inFlight[answer.request];
      if (message === undefined) return;
      delete inFlight[answer.request];
      if (hasOwn(answer, 'failed')) {
        requestFailed(message, answer.failed);
      } else {
        bridge.runCallback(answer.callback, answer.value);
      }
    } else if (hasOwn(answer, 'consoleError')) {
      console.error(answer.consoleError);
    } else if (hasOwn(answer, 'value')) {
      bridge.runCallback(answer.callback, answer.value);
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

  // A new document in this global: its own relay, and a page load that starts on the request route.
  // The same document reopened keeps its link.
  function relink() {
    if (document === linkedDocument) return;
    linkedDocument = document;
    relayPort = null;
    requestRouteBlocked = false;
    routeCheck = null;
    apply(addEventListener, document, [HELLO_EVENT, onHello, true]);
    greet();
  }

  apply(addEventListener, ownPort, [ANSWER_EVENT, onAnswer]);
  apply(addEventListener, document, [HELLO_EVENT, onHello, true]);
  greet();
  defineProperty(bridge, RELINK, { value: relink });

  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: postMessage }) });

  // --- Calls ------------------------------------------------------------------------------------

  // The conversions that make a payload JSON; `fromBytes` gives what a Uint8Array is written as.
  function jsonValue(value, fromBytes) {
    if (value === null || typeof value !== 'object') return value;
    if (value instanceof MapClass) return fromEntries(value);
    if (value instanceof Uint8ArrayClass) return fromBytes(value);
    if (value instanceof ArrayBufferClass) return fromBytes(new Uint8ArrayClass(value));
    if (typeof value[TO_PAYLOAD] === 'function') return value[TO_PAYLOAD]();
    return value;
  }

  // JSON.stringify's replacer with the bytes as an array of numbers.
  function toJsonValue(key, value) {
    return jsonValue(value, arrayFrom);
  }

  // The JSON texts of the numbers 0 to 255, each after a comma.
  const BYTE_TEXTS = [];
  for (let i = 0; i < 256; i++) BYTE_TEXTS[i] = ',' + i;
  const HEX_PAIRS = [];
  for (let i = 0; i < 256; i++) HEX_PAIRS[i] = (i < 16 ? '0' : '') + i.toString(16);
  // The JSON array of the first `length` (at least one) numbers of a Uint8Array, as JSON.stringify
  // writes an array of them. Read here by index, since the engine would call back into script for
  // every number of a replacer's array: a few MiB of a print job took a second that way. Pieces of a
  // few thousand numbers are joined by concatenation, which the engine does without copying until
  // the whole is used.
  function bytesText(bytes, length) {
    let text = '[' + bytes[0];
    let i = 1;
    while (i < length) {
      const end = length - i > 4096 ? i + 4096 : length;
      let piece = '';
      for (; i < end; i++) piece += BYTE_TEXTS[bytes[i]];
      text += piece;
    }
    return text + ']';
  }

  // 128 random bits in hex, new for every text written.
  function randomBits() {
    const bits = new Uint8ArrayClass(16);
    apply(getRandomValues, cryptoSource, [bits]);
    let text = '';
    for (let i = 0; i < 16; i++) text += HEX_PAIRS[bits[i]];
    return text;
  }

  // What the payload's JSON text (as JSON.stringify with `toJsonValue` writes it) is made of. Each
  // Uint8Array (an ArrayBuffer as one) is written first as a string that the page cannot know, made
  // of a NUL and random bits, and its bytes are kept as they were then; the text is cut at those
  // places, taken in the order in which they were written. If the text holds another one (which
  // only a page that guessed the 128 bits could put there) the payload is written the slow way
  // instead. Gives {json} where there is no byte array, else {pieces, arrays, count}: count arrays
  // standing between count + 1 pieces of text.
  function layout(payload) {
    let bits = null;
    const arrays = { __proto__: null };
    let count = 0;
    function fromBytes(bytes) {
      // What is not a Uint8Array of the engine's own, or has no numbers (it may have lost its buffer),
      // goes the ordinary way: written the same, or failing the same.
      if (apply(typedArrayName, bytes, []) !== 'Uint8Array') return arrayFrom(bytes);
      const length = apply(typedArrayLength, bytes, []);
      if (length === 0) return arrayFrom(bytes);
      if (bits === null) bits = randomBits();
      // A copy: what the page does to the array later (while the rest is written) changes nothing.
      arrays[count++] = new Uint8ArrayClass(bytes);
      return '\u0000' + bits;
    }
    const json = stringify(payload, function (key, value) {
      return jsonValue(value, fromBytes);
    });
    if (count === 0) return { __proto__: null, json: json };
    // The NUL as JSON.stringify escapes it.
    const written = '"\\u0000' + bits + '"';
    const pieces = { __proto__: null };
    let from = 0;
    for (let i = 0; i < count; i++) {
      const at = apply(indexOf, json, [written, from]);
      if (at < 0) return { __proto__: null, json: stringify(payload, toJsonValue) };
      pieces[i] = apply(slice, json, [from, at]);
      from = at + written.length;
    }
    if (apply(indexOf, json, [written, from]) >= 0) return { __proto__: null, json: stringify(payload, toJsonValue) };
    pieces[count] = apply(slice, json, [from]);
    return { __proto__: null, json: null, pieces: pieces, arrays: arrays, count: count };
  }

  // The payload's JSON text.
  function toJson(payload) {
    const made = layout(payload);
    if (made.json !== null) return made.json;
    let text = made.pieces[0];
    for (let i = 0; i < made.count; i++) {
      const bytes = made.arrays[i];
      text += bytesText(bytes, apply(typedArrayLength, bytes, [])) + made.pieces[i + 1];
    }
    return text;
  }

  // What the request route sends of a payload's JSON: its text, or, where the payload holds byte
  // arrays (a large print job among them), the text's pieces and the arrays' bytes, which the relay
  // writes straight into the body's bytes. Building the text here and handing it over cost several
  // times as long: a 4 MiB job's text is 15 MB, its bytes 4 MiB.
  function toJsonBody(payload) {
    const made = layout(payload);
    if (made.json !== null) return made.json;
    return { __proto__: null, pieces: made.pieces, arrays: made.arrays, count: made.count };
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
  // Whether this page may reach the bridge by request at all is asked once, with its first call, by
  // an OPTIONS request of this world, which the page's connect-src policy governs (the relay's
  // requests are the shell's own and pass it by). A page whose policy keeps it from the bridge's
  // scheme takes the message route from then on, as if a request of its own had failed. Nothing of
  // a call is in that request, and no call waits for it.
  let routeCheck = null;

  // Calls sent by request and not yet answered, by number, until their answer or their failure
  // comes back: a failed one is sent again as a message.
  const inFlight = { __proto__: null };
  let nextRequest = 0;

  // The caller's headers as name and value pairs (names in lower case, as Headers writes them),
  // read here, where a failure rejects the caller's call as it would have rejected its fetch.
  function callerHeaders(options) {
    const headers = options !== null && typeof options === 'object' ? options.headers : undefined;
    const pairs = [];
    if (headers === undefined) return pairs;
    let count = 0;
    for (const [name, value] of apply(headerEntries, new HeadersClass(headers), [])) {
      defineProperty(pairs, count++, { value: [name, value], enumerable: true, writable: true, configurable: true });
    }
    return pairs;
  }

  // What the request route sends for a call: its body, written now (the page may change the payload
  // once `invoke` has returned), and its headers.
  function requestOf(message) {
    const payload = message.payload;
    let body;
    let contentType;
    if (isBytes(payload)) {
      contentType = 'application/octet-stream';
      // The bytes of a view alone, in a buffer of their own; an ordinary array as the text that a
      // fetch would make of it.
      if (payload instanceof ArrayBufferClass) body = apply(arrayBufferSlice, payload, [0]);
      else if (isView(payload)) body = new Uint8ArrayClass(payload.buffer, payload.byteOffset, payload.byteLength).slice();
      else body = StringClass(payload);
    } else {
      contentType = 'application/json';
      body = toJsonBody(payload);
    }
    return {
      __proto__: null,
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      headers: callerHeaders(message.options),
      contentType: contentType,
      body: body,
    };
  }

  function sendByRequest(message, request) {
    const id = nextRequest++;
    inFlight[id] = message;
    request.id = id;
    toRelay({ __proto__: null, request: request });
  }

  function warnRouteFailed(failure) {
    console.warn(
      'The desktop shell could not be reached by request, so this page sends its calls as messages ' +
      'from now on. The request failed with: ' + failure);
  }

  function requestFailed(message, failure) {
    if (!requestRouteBlocked) warnRouteFailed(failure);
    requestRouteBlocked = true;
    // The request may have reached the shell before it failed here: the call goes again marked as
    // a repeat of itself, and the shell runs it only if its first attempt never arrived.
    sendByMessage(message, true);
  }

  function plainHeaders(headers) {
    if (headers instanceof HeadersClass) return fromEntries(apply(headerEntries, headers, []));
    return headers;
  }

  function sendByMessage(message, repeat) {
    const options = message.options !== null && typeof message.options === 'object' ? message.options : {};
    const sent = {
      __proto__: null,
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: { ...options, headers: plainHeaders(options.headers), requestRouteBlocked: true },
      payload: message.payload === undefined ? {} : message.payload,
    };
    if (repeat) sent.repeat = true;
    toRelay({ __proto__: null, call: toJson(sent), error: message.error });
  }

  function checkRoute(cmd) {
    routeCheck = apply(fetchResource, window, [fileAddress(cmd, BRIDGE_SCHEME), { __proto__: null, method: 'OPTIONS' }]);
    routeCheck.then(undefined, function (failure) {
      if (requestRouteBlocked) return;
      warnRouteFailed(failure);
      requestRouteBlocked = true;
    });
  }

  function postCall(message) {
    if (requestRouteBlocked) return sendByMessage(message, false);
    sendByRequest(message, requestOf(message));
    if (routeCheck === null) checkRoute(message.cmd);
  }

  Object.defineProperty(bridge, 'postMessage', { value: postCall, enumerable: true });
  Object.defineProperty(bridge, 'fileAddress', { value: fileAddress, enumerable: true });
})();
