#pragma once

// The native side of the script bridge, over plain values: it knows nothing of the web engine. The
// web view layer hands it each intercepted request of the bridge scheme and each message that a
// page posted (with the address of the document that posted it), and gives it a way to run a
// script in the page's top-level document.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_handler.h"
#include "context/access_authority.h"
#include "context/asset_request.h"

namespace pos::shell::bridge {

using HttpRequest = context::AssetRequest;
using HttpResponse = context::AssetResponse;

// What the bridge needs of the web view that carries it.
class PageLink {
public:
    virtual ~PageLink() = default;
    // Evaluates a script in the main world of the web view's top-level document (answers of the
    // message route, console messages).
    virtual void evaluate_script(std::string script) = 0;
};

// What every web view of the run shares: the call key, the access tables and the program's
// command handler. Everything runs on the main thread, one call after another.
struct BridgeShared {
    std::string call_key;
    const context::AccessAuthority* authority = nullptr;  // owned by the application's context
    commands::CommandHandler command_handler;
};

// The bridge of one web view: its labels, its JSON reader, its parked answers.
class WebViewBridge;

// Answers an intercepted request of the bridge scheme through `respond`, at most once. `bridge` is
// null when the web view that registered the route no longer exists. A call dropped by the key
// check never calls `respond`: the request stays unanswered.
using Respond = std::move_only_function<void(HttpResponse)>;
void handle_bridge_request(WebViewBridge* bridge, const HttpRequest& request, Respond respond);

// Takes one message that a page posted through `ipc.postMessage`, with the address of the document
// that posted it. Answers, if at all, by a script evaluated in the top-level document. A null
// bridge (the web view is gone) drops the message without a trace.
void handle_bridge_message(WebViewBridge* bridge, std::string_view text, std::string_view sender_address);

// Makes the bridge of one web view; the web view layer owns it for as long as the web view lives.
std::unique_ptr<WebViewBridge> make_webview_bridge(std::shared_ptr<BridgeShared> shared, std::string window_label,
                                                   std::string webview_label, std::weak_ptr<PageLink> page);

}  // namespace pos::shell::bridge
