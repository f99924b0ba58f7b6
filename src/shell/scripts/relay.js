// The relay, in a script world of the shell that the page cannot reach, in every frame. It is the
// only script that holds the call key: every call leaves for the shell from here, by either route.
// The page's call script hands each call over without the key; the relay adds it and sends the
// call by request (a POST to the bridge's scheme) or as a message (to the shell's message handler,
// which exists in this world only, with this document's own address), and hands the answer back.
// Nothing that the page can reach ever holds the key, and what the page hands over is only read,
// never run: at worst a page makes calls in its own name, which it can do through the bridge anyway.
(function () {
  'use strict';
  const CALL_KEY = __RENDER_CALL_KEY__;
  const HANDLER = __RENDER_MESSAGE_HANDLER__;
  const BRIDGE_SCHEME = __RENDER_BRIDGE_SCHEME__;
  const HELLO_EVENT = __RENDER_HELLO_EVENT__;
  const MESSAGE_EVENT = __RENDER_MESSAGE_EVENT__;
  const ANSWER_EVENT = __RENDER_ANSWER_EVENT__;
  const MAX_CALL_BYTES = __RENDER_MAX_CALL_BYTES__;
  const BODY_TOO_LARGE = __RENDER_BODY_TOO_LARGE__;
  const MESSAGE_TOO_LARGE = __RENDER_MESSAGE_TOO_LARGE__;
  // A request that fails after the page asked to leave is the page going away: it is not sent
  // again, unless the page is still here this long after (it stayed, or its next page is slow).
  const LEAVING_WAIT_MS = 1000;

  // A second run in the same document (document.open() runs the document's scripts again) keeps
  // the first run's relay, which still holds the page's port: it only listens again where the
  // document's reopening took its listeners away. The mark is on this world's own view of the
  // document, which the page's world does not see.
  const MARK = '__quorelRelay';
  if (typeof document[MARK] === 'function') {
    document[MARK]();
    return;
  }

  const ownPort = document.createElement('span');
  let pagePort = null;

  function toPage(answer) {
    if (pagePort !== null) pagePort.dispatchEvent(new CustomEvent(ANSWER_EVENT, { detail: answer }));
  }

  // --- Leaving --------------------------------------------------------------------------------

  // The engine fails a document's requests when a navigation of its frame starts, after
  // `beforeunload` and before `pagehide`.
  let leavingSince = null;
  let hidden = false;

  function listenToLeaving() {
    window.addEventListener('beforeunload', function () { leavingSince = Date.now(); }, true);
    window.addEventListener('pagehide', function () { hidden = true; }, true);
    window.addEventListener('pageshow', function () { hidden = false; leavingSince = null; }, true);
  }

  // --- The message route ------------------------------------------------------------------------

  function post(text, onAnswer) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers[HANDLER];
    if (!handler) return;
    const reply = handler.postMessage({ text: text, address: document.URL });
    // A message that the shell does not answer rejects the reply; the page's call stays pending.
    if (reply && typeof reply.then === 'function') reply.then(onAnswer, function () {});
  }

  // The shell's answer to a message, as the page's call script takes it.
  function messageAnswer(text) {
    let answer;
    try {
      answer = JSON.parse(text);
    } catch (failure) {
      return;
    }
    if (answer === null || typeof answer !== 'object') return;
    if (Object.hasOwn(answer, 'bytes')) {
      toPage({ callback: answer.callback, value: new Uint8Array(answer.bytes).buffer });
    } else {
      toPage(answer);
    }
  }

  // A text that the page handed to `ipc.postMessage` itself goes as it is.
  function sendText(text) {
    if (text.length > MAX_CALL_BYTES) return toPage({ consoleError: 'JSON error: ' + MESSAGE_TOO_LARGE });
    post(text, messageAnswer);
  }

  // A call of the call script: the JSON object's text, which gets the key as its last member.
  function sendCall(text, error) {
    if (text.length > MAX_CALL_BYTES) return toPage({ callback: error, value: BODY_TOO_LARGE });
    if (text.length < 2 || text[text.length - 1] !== '}') return;
    post(text.slice(0, -1) + ',"__CALL_KEY__":' + JSON.stringify(CALL_KEY) + '}', messageAnswer);
  }

  // --- The request route ------------------------------------------------------------------------

  // The number of digits of each byte value, and its digits' character codes (four places each).
  const DIGIT_COUNTS = new Uint8Array(256);
  const DIGITS = new Uint8Array(256 * 4);
  for (let i = 0; i < 256; i++) {
    const text = String(i);
    DIGIT_COUNTS[i] = text.length;
    for (let k = 0; k < text.length; k++) DIGITS[i * 4 + k] = text.charCodeAt(k);
  }
  const COMMA = 44;
  const OPEN_BRACKET = 91;
  const CLOSE_BRACKET = 93;
  const encoder = new TextEncoder();
  // A byte array's length by this world's own reading: what the page handed over is read by no
  // getter it could have put in place.
  const lengthOf = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), 'length').get;

  // How many bytes the JSON array of a byte array's numbers takes.
  function bytesTextSize(bytes) {
    const length = Reflect.apply(lengthOf, bytes, []);
    let size = length + 1;  // the brackets and the commas between the numbers
    for (let i = 0; i < length; i++) size += DIGIT_COUNTS[bytes[i]];
    return size;
  }

  // Writes the JSON array of a byte array's numbers into `out` at `at`, as JSON.stringify writes an
  // array of them (all of it ASCII); returns where it ends.
  function writeBytesText(out, at, bytes) {
    const length = Reflect.apply(lengthOf, bytes, []);
    out[at++] = OPEN_BRACKET;
    for (let i = 0; i < length; i++) {
      if (i !== 0) out[at++] = COMMA;
      const value = bytes[i];
      const digits = DIGIT_COUNTS[value];
      const from = value * 4;
      out[at] = DIGITS[from];
      if (digits > 1) {
        out[at + 1] = DIGITS[from + 1];
        if (digits > 2) out[at + 2] = DIGITS[from + 2];
      }
      at += digits;
    }
    out[at++] = CLOSE_BRACKET;
    return at;
  }

  function isByteArray(value) {
    return ArrayBuffer.isView(value) && Object.prototype.toString.call(value) === '[object Uint8Array]';
  }

  // The UTF-8 bytes of a payload's JSON text that the call script handed over in pieces: its text
  // cut where byte arrays stand, and the arrays. The same bytes as a fetch would send of the whole
  // text, written at once. Null when what was handed over is not such pieces; the size alone when
  // the bytes would be over the limit (they are then never made).
  function jsonBytes(written) {
    const count = written.count;
    const pieces = written.pieces;
    const arrays = written.arrays;
    if (!Number.isInteger(count) || count < 1 || pieces === null || typeof pieces !== 'object' ||
        arrays === null || typeof arrays !== 'object') {
      return null;
    }
    const encoded = [];
    let size = 0;
    for (let i = 0; i <= count; i++) {
      if (typeof pieces[i] !== 'string' || (i < count && !isByteArray(arrays[i]))) return null;
      encoded[i] = encoder.encode(pieces[i]);
      size += Reflect.apply(lengthOf, encoded[i], []);
      if (i < count) size += bytesTextSize(arrays[i]);
    }
    if (size > MAX_CALL_BYTES) return size;
    const out = new Uint8Array(size);
    let at = 0;
    for (let i = 0; i <= count; i++) {
      out.set(encoded[i], at);
      at += Reflect.apply(lengthOf, encoded[i], []);
      if (i < count) at = writeBytesText(out, at, arrays[i]);
    }
    return out;
  }

  function isCallbackNumber(value) {
    return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 0xFFFFFFFF;
  }

  // The size of a body that a fetch sends as it is, text or bytes, or -1 for anything else (a blob
  // among them, which the shell's side could not read).
  function bodySize(body) {
    if (typeof body === 'string') return body.length;
    if (ArrayBuffer.isView(body) || Object.prototype.toString.call(body) === '[object ArrayBuffer]') {
      return body.byteLength;
    }
    return -1;
  }

  function requestFailed(id, failure) {
    const answer = { request: id, failed: String(failure) };
    if (leavingSince === null) return toPage(answer);
    setTimeout(function () {
      if (hidden) return;
      leavingSince = null;
      toPage(answer);
    }, LEAVING_WAIT_MS);
  }

  function sendRequest(call) {
    const id = call.id;
    if (typeof id !== 'number' || typeof call.cmd !== 'string' || !isCallbackNumber(call.callback) ||
        !isCallbackNumber(call.error) || !Array.isArray(call.headers) ||
        (call.contentType !== 'application/json' && call.contentType !== 'application/octet-stream')) {
      return;
    }
    let body = call.body;
    if (body !== null && typeof body === 'object' && !ArrayBuffer.isView(body) &&
        Object.prototype.toString.call(body) !== '[object ArrayBuffer]') {
      body = jsonBytes(body);
      if (typeof body === 'number') return toPage({ request: id, callback: call.error, value: BODY_TOO_LARGE });
    }
    const size = bodySize(body);
    if (size < 0) return;
    if (size > MAX_CALL_BYTES) return toPage({ request: id, callback: call.error, value: BODY_TOO_LARGE });
    // The caller's headers, then ours in their place where the names meet (names compare in lower
    // case, as the engine's headers do).
    const headers = { __proto__: null };
    for (const pair of call.headers) {
      if (!Array.isArray(pair) || typeof pair[0] !== 'string' || typeof pair[1] !== 'string') return;
      headers[pair[0].toLowerCase()] = pair[1];
    }
    headers['content-type'] = call.contentType;
    headers['bridge-callback'] = String(call.callback);
    headers['bridge-error'] = String(call.error);
    headers['bridge-call-key'] = CALL_KEY;
    const address = BRIDGE_SCHEME + '://localhost/' + encodeURIComponent(call.cmd);
    fetch(address, { method: 'POST', body: body, headers: headers })
      .then(function (response) {
        const callback = response.headers.get('Bridge-Response') === 'ok' ? call.callback : call.error;
        const type = String(response.headers.get('Content-Type') || '').split(',')[0];
        const reading =
          type === 'application/json' ? response.json()
          : type === 'text/plain' ? response.text()
          : response.arrayBuffer();
        return reading.then(function (value) {
          toPage({ request: id, callback: callback, value: value });
        });
      })
      .catch(function (failure) {
        requestFailed(id, failure);
      });
  }

  // --- The page's port --------------------------------------------------------------------------

  function fromPage(event) {
    const detail = event.detail;
    if (detail === null || typeof detail !== 'object') return;
    if (typeof detail.text === 'string') {
      sendText(detail.text);
    } else if (typeof detail.call === 'string' && isCallbackNumber(detail.error)) {
      sendCall(detail.call, detail.error);
    } else if (detail.request !== null && typeof detail.request === 'object') {
      sendRequest(detail.request);
    }
  }

  function greet() {
    document.dispatchEvent(new MouseEvent(HELLO_EVENT, { relatedTarget: ownPort }));
  }

  // Greetings count only while the document is still empty, before any script of the page can have
  // run (see the call script).
  function documentStillEmpty() {
    const root = document.documentElement;
    return root === null || root.firstChild === null;
  }

  function onHello(event) {
    const port = event.relatedTarget;
    if (port === ownPort || port === null || pagePort !== null || !documentStillEmpty()) return;
    pagePort = port;
    document.removeEventListener(HELLO_EVENT, onHello, true);
    greet();
  }

  Object.defineProperty(document, MARK, { value: listenToLeaving });
  listenToLeaving();
  ownPort.addEventListener(MESSAGE_EVENT, fromPage);
  document.addEventListener(HELLO_EVENT, onHello, true);
  greet();
})();
