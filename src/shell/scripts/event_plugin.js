// The event system's one page-side operation: forgetting a listener that the page registered. The
// listener's id is the callback number under which its handler was registered in the bridge. No
// page is granted the event commands, so nothing ever registers a listener here; the record exists
// so that a page's event library finds what it expects.
function unregisterListener(event, eventId) {
  if (typeof event !== 'string') return;
  window.__DESKTOP_BRIDGE__.unregisterCallback(eventId);
}
if (!('__DESKTOP_EVENTS__' in window)) {
  Object.defineProperty(window, '__DESKTOP_EVENTS__', {
    value: Object.freeze({ unregisterListener: unregisterListener }),
    enumerable: true,
  });
}
