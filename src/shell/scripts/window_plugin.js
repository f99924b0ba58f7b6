// Drag regions: a left-button press on an element marked with the drag-region attribute (value
// "deep": anywhere in its subtree), away from anything clickable, asks the window to start moving;
// a double press asks it to toggle maximisation. The page never gets such a press. No page is
// granted these window commands, so the calls are refused and their refusals are dropped here.
const OS_NAME = __BUILD_OS_NAME__;
const ATTRIBUTE = 'data-desktop-drag-region';
const CLICKABLE =
  'a[href], button, input, select, textarea, option, label, summary, [contenteditable]:not([contenteditable="false"]), ' +
  '[role="button"], [role="link"], [role="checkbox"], [role="tab"], [role="menuitem"]';
// On macOS the system itself maximises on a double click in a title bar.
const DOUBLE_PRESS_MAXIMISES = OS_NAME !== 'macos';

function inDragRegion(target) {
  for (let element = target; element !== null; element = element.parentElement) {
    if (element.hasAttribute(ATTRIBUTE)) {
      const value = element.getAttribute(ATTRIBUTE);
      if (value === 'false') return false;
      return element === target || value === 'deep';
    }
  }
  return false;
}

// Registered before any script of the page, on the window's capture phase, so it comes first.
window.addEventListener('mousedown', function (event) {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  const target = event.target;
  if (!(target instanceof Element) || !inDragRegion(target) || target.closest(CLICKABLE) !== null) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  let command = 'plugin:window|start_dragging';
  if (event.detail === 2) {
    if (!DOUBLE_PRESS_MAXIMISES) return;
    command = 'plugin:window|internal_toggle_maximize';
  }
  window.__DESKTOP_BRIDGE__.invoke(command).catch(function () {});
}, true);
