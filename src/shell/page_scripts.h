#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pos::shell {

// The script world, invisible to the page, in which the bridge's relay runs: it receives the
// text that the page hands to `ipc.postMessage` and posts it, with its own document's address, to
// the message handler of this name (registered in that world only, with replies: the relay hands
// the reply, a text, back to the page's bridge).
inline constexpr std::string_view BRIDGE_SCRIPT_WORLD = "quorel-bridge";
inline constexpr std::string_view BRIDGE_MESSAGE_HANDLER = "quorelBridge";

// The scripts that every document of the web view gets at its start, in every frame.
struct PageScripts {
    // In the page's own world, in this order: the flag script, the call script (it also defines
    // the global `ipc`), the labels script, the main script, then the path, event and window
    // plug-in scripts, each in a function scope of its own. None of them holds the call key.
    std::vector<std::string> page_world;
    // In BRIDGE_SCRIPT_WORLD: the relay, the one script with the call key. It sends every call (by
    // request, or as {text, address} objects to the handler) and hands the answers back.
    std::string relay;
};

PageScripts render_page_scripts(std::string_view call_key, std::string_view window_label,
                                std::string_view webview_label);

}  // namespace pos::shell
