// The relay, in a script world of the shell that the page cannot reach, in every frame. It takes
// the texts that this document's page hands to `ipc.postMessage`, posts each with this document's
// own address to the shell's message handler (which exists in this world only), and hands the
// shell's answer back to the page's bridge. The address is read here, where the page cannot change
// what the document reports.
(function () {
  'use strict';
  const HANDLER = __RENDER_MESSAGE_HANDLER__;
  const HELLO_EVENT = __RENDER_HELLO_EVENT__;
  const MESSAGE_EVENT = __RENDER_MESSAGE_EVENT__;
  const ANSWER_EVENT = __RENDER_ANSWER_EVENT__;

  const ownPort = document.createElement('span');
  let pagePort = null;

  function answer(text) {
    if (typeof text === 'string' && pagePort !== null) {
      pagePort.dispatchEvent(new CustomEvent(ANSWER_EVENT, { detail: text }));
    }
  }

  function forward(event) {
    const text = event.detail;
    if (typeof text !== 'string') return;
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers[HANDLER];
    if (!handler) return;
    const reply = handler.postMessage({ text: text, address: document.URL });
    // A message that the shell does not answer rejects the reply; the page's call stays pending.
    if (reply && typeof reply.then === 'function') reply.then(answer, function () {});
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

  ownPort.addEventListener(MESSAGE_EVENT, forward);
  document.addEventListener(HELLO_EVENT, onHello, true);
  greet();
})();
