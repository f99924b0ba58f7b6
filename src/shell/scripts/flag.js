// Tells the page that it runs inside the desktop shell, and makes the bridge object (with an empty
// plug-in record) unless the page already has one. Both are read-only for the page.
(function () {
  'use strict';
  if (!('isDesktopShell' in window)) Object.defineProperty(window, 'isDesktopShell', { value: true, enumerable: true });
  if (!('__DESKTOP_BRIDGE__' in window)) {
    Object.defineProperty(window, '__DESKTOP_BRIDGE__', { value: { plugins: {} }, enumerable: true });
  }
})();
