#pragma once

// The native side of the script bridge, over plain values: it knows nothing of the web engine. The
// web view layer hands it each intercepted request of the bridge scheme and each message that a
// page posted (with the address of the document that posted it, and a way to answer that document).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/body_text.h"
#include "commands/command_handler.h"
#include "context/access_authority.h"
#include "context/asset_request.h"
#include "shell/bridge/webview_bridge.h"

namespace pos::shell::bridge {

using HttpRequest = context::AssetRequest;
using HttpResponse = context::AssetResponse;

// What every web view of the run shares: the call key, the access tables and the program's
// command handler. Everything runs on the main thread, one call after another.
struct BridgeShared {
    std::string call_key;
    const context::AccessAuthority* authority = nullptr;  // owned by the application's context
    commands::CommandHandler command_handler;
};

// An intercepted request without its body, which is read only once the call has been admitted.
struct RequestHead {
    std::string method;
    std::string address;
    context::HttpHeaders headers;
};

// Why a request body could not be had.
enum class BodyFailure { too_large, unreadable };
using BodyBytes = std::expected<commands::BodyText, BodyFailure>;
using BodyDone = std::move_only_function<void(BodyBytes)>;
// Reads the request's body, at most `limit` bytes (more is `too_large`, and reading stops there),
// and hands it to `done` once, now or later on the main thread; the loop keeps running meanwhile.
// A source dropped without being asked never reads the body.
using BodySource = std::move_only_function<void(std::size_t limit, BodyDone done)>;

// Answers an intercepted request of the bridge scheme, at most once. A responder dropped without
// being called ends the request with a plain failure of the load: no HTTP answer at all, as for a
// call dropped by the key check.
using Respond = std::move_only_function<void(HttpResponse)>;
// `bridge` is null when the web view that registered the route no longer exists; while the body
// is read the bridge is held only weakly.
void handle_bridge_request(const std::shared_ptr<WebViewBridge>& bridge, RequestHead head, BodySource body,
                           Respond respond);

// The same for a request whose body is already at hand (the tests' tables, the tools).
void handle_bridge_request(const std::shared_ptr<WebViewBridge>& bridge, const HttpRequest& request,
                           Respond respond);

// Hands one answer text back to the document that posted the message: the web view layer returns
// it as the reply of the script message, the relay in that document passes it to the page's
// bridge (see page_scripts.h). Called at most once; a message that gets no answer (the key check,
// a dropped message) destroys it uncalled, and the relay then passes nothing on.
using MessageAnswer = std::move_only_function<void(std::string)>;

// Takes one message that a page posted through `ipc.postMessage`, with the address of the document
// that posted it. A null bridge (the web view is gone) or a sender address that is not a valid URL
// drops the message without a trace.
void handle_bridge_message(const std::shared_ptr<WebViewBridge>& bridge, std::string_view text,
                           std::string_view sender_address, MessageAnswer answer);

// Makes the bridge of one web view; the web view layer owns it for as long as the web view lives.
std::shared_ptr<WebViewBridge> make_webview_bridge(std::shared_ptr<BridgeShared> shared,
                                                   std::string window_label, std::string webview_label);

}  // namespace pos::shell::bridge
