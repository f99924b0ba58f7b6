// The request route: a POST of the page to the bridge's scheme, answered in its response.

#include <expected>
#include <new>
#include <string>
#include <utility>

#include "shell/bridge/accept_call.h"
#include "shell/bridge/parse_bridge_request.h"
#include "shell/bridge/request_answers.h"
#include "shell/bridge/script_bridge.h"

namespace pos::shell::bridge {

void handle_bridge_request(WebViewBridge* bridge, const HttpRequest& request, Respond respond) {
    if (request.method == "OPTIONS") {
        respond(options_answer());
        return;
    }
    if (request.method != "POST") {
        respond(plain_text_answer(405, "only POST and OPTIONS are allowed"));
        return;
    }
    if (bridge == nullptr) {
        respond(plain_text_answer(500, "failed to acquire webview reference"));
        return;
    }
    std::expected<BridgeCall, std::string> call = std::unexpected(std::string());
    try {
        call = parse_bridge_request(request, bridge->json_reader());
    } catch (const std::bad_alloc&) {
        call = std::unexpected("out of memory while reading the request");
    }
    if (!call) {
        respond(plain_text_answer(500, call.error()));
        return;
    }
    accept_call(*bridge, std::move(*call),
                [respond = std::move(respond)](commands::CommandReply reply) mutable {
                    HttpResponse response;
                    try {
                        response = reply_answer(std::move(reply));
                    } catch (const std::bad_alloc&) {
                        response = plain_text_answer(500, "out of memory while writing the answer");
                    }
                    respond(std::move(response));
                });
}

}  // namespace pos::shell::bridge
