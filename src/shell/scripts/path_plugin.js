// The platform's path separator and path-list delimiter, for the page's path helpers.
Object.defineProperty(window.__DESKTOP_BRIDGE__.plugins, 'path', {
  value: Object.freeze({ sep: __BUILD_PATH_SEPARATOR__, delimiter: __BUILD_PATH_DELIMITER__ }),
  enumerable: true,
});
