// The labels of the window and the web view that hold this page, for the page to read.
(function () {
  'use strict';
  if ('metadata' in window.__DESKTOP_BRIDGE__) return;  // a second run in the same global
  Object.defineProperty(window.__DESKTOP_BRIDGE__, 'metadata', {
    value: Object.freeze({
      currentWindow: Object.freeze({ label: __RENDER_WINDOW_LABEL__ }),
      currentWebview: Object.freeze({ label: __RENDER_WEBVIEW_LABEL__ }),
    }),
    enumerable: true,
  });
})();
