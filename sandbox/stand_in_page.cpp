#include "sandbox/stand_in_page.h"

#include <fmt/core.h>

namespace pos::sandbox {

std::string stand_in_page(std::string_view script, std::string_view body_html) {
    // Literal CSS and JavaScript braces are doubled for fmt, and the five {} fill in order red,
    // green, blue, body_html and script. A single brace added to the page text would throw off
    // that matching. keepalive lets a report finish even while the page unloads, and
    // describeProperty counts a setter as writable.
    return fmt::format(R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>stand-in page</title>
<style>html, body {{ margin: 0; width: 100%; height: 100%; background: rgb({},{},{}); }}</style>
<script>
const PAGE_ID = Math.random().toString(36).slice(2);
function report(kind, values) {{
  return fetch('/report', {{method: 'POST', keepalive: true,
                           body: JSON.stringify(Object.assign({{kind, page: PAGE_ID}}, values || {{}}))}});
}}
function describeProperty(object, name) {{
  const d = object ? Object.getOwnPropertyDescriptor(object, name) : undefined;
  if (!d) return null;
  return {{writable: d.writable === true || typeof d.set === 'function', configurable: d.configurable}};
}}
function bridgeValues() {{
  const bridge = window.__DESKTOP_BRIDGE__;
  const meta = bridge && bridge.metadata;
  return {{
    isDesktopShell: window.isDesktopShell === undefined ? null : window.isDesktopShell,
    isDesktopShellProperty: describeProperty(window, 'isDesktopShell'),
    bridgeType: typeof bridge,
    windowLabel: meta && meta.currentWindow ? meta.currentWindow.label : null,
    webviewLabel: meta && meta.currentWebview ? meta.currentWebview.label : null,
    path: bridge && bridge.plugins && bridge.plugins.path ? bridge.plugins.path : null,
    pathProperty: bridge && bridge.plugins ? describeProperty(bridge.plugins, 'path') : null,
  }};
}}
</script></head>
<body>{}
<script>
{}
</script></body></html>
)html",
                       PAGE_COLOUR.red, PAGE_COLOUR.green, PAGE_COLOUR.blue, body_html, script);
}

std::string_view load_beacon_script() {
    // The cookie read here is only what script can see, so cookies the server set HttpOnly are
    // absent from the report.
    return R"js(
window.addEventListener('load', () => {
  report('load', Object.assign({href: location.href, cookie: document.cookie}, bridgeValues()));
});
)js";
}

}  // namespace pos::sandbox
