#pragma once

// Runs the page scripts in node, for the tables that try them outside a browser.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "sandbox/run_tool.h"
#include "shell/page_scripts.h"
#include "support/json_writer.h"

namespace pos::shell {

inline bool node_installed() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// What the script wrote to its standard output and error, together.
inline std::string run_node(const std::filesystem::path& script) {
    return sandbox::run_tool({"node", script.string()}, {}).output;
}

// What every table's browser has alike: `window` as the global object with events of its own, the
// greeting's event type, and a document that is still empty.
inline constexpr std::string_view EMPTY_DOCUMENT = R"js(
globalThis.window = globalThis;
const windowEvents = new EventTarget();
window.addEventListener = (...args) => windowEvents.addEventListener(...args);
window.removeEventListener = (...args) => windowEvents.removeEventListener(...args);
class MouseEvent extends Event {
  constructor(type, init) { super(type); this.relatedTarget = init.relatedTarget; }
}
globalThis.MouseEvent = MouseEvent;
globalThis.document = Object.assign(new EventTarget(), {
  documentElement: {firstChild: null},
  URL: 'https://store.example/store/login',
  createElement: () => new EventTarget(),
});
)js";

// The empty document, the rest of a table's browser (which finds the message handler's name in
// HANDLER_NAME), then the scripts in the order the web view runs them: the page-world scripts, then
// the relay in a script world of its own, a context with built-ins of its own that shares only the
// window, the document and the web engine's classes with the page, as the shell's world does.
inline std::string page_program(const PageScripts& scripts, std::string_view browser) {
    std::string program = "const HANDLER_NAME = '" + std::string(BRIDGE_MESSAGE_HANDLER) + "';\n";
    program += EMPTY_DOCUMENT;
    program += browser;
    for (const auto& source : scripts.page_world) program += source + "\n";
    program +=
        "require('vm').runInContext(" + support::json_string(scripts.relay) +
        ", require('vm').createContext({window, document, fetch: (...args) => window.fetch(...args), Headers,"
        " CustomEvent, MouseEvent, TextEncoder, setTimeout, console}));\n";
    return program;
}

}  // namespace pos::shell
