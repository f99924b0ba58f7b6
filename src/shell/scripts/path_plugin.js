// The platform's path separator and path-list delimiter, for the page's path helpers. A second run
// in the same global (document.open()) finds them there already.
const plugins = window.__DESKTOP_BRIDGE__.plugins;
if (!('path' in plugins)) {
  Object.defineProperty(plugins, 'path', {
    value: Object.freeze({ sep: __BUILD_PATH_SEPARATOR__, delimiter: __BUILD_PATH_DELIMITER__ }),
    enumerable: true,
  });
}
