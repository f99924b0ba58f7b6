// The request route: a POST of the page to the bridge's scheme, answered in its response. Everything
// that the headers alone decide is answered before the body is touched; the body of an admitted
// call is read without holding up the window, and never beyond MAX_CALL_BYTES.

#include <expected>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "shell/bridge/accept_call.h"
#include "shell/bridge/call_limits.h"
#include "shell/bridge/parse_bridge_request.h"
#include "shell/bridge/request_answers.h"
#include "shell/bridge/script_bridge.h"

namespace pos::shell::bridge {
namespace {

// One responder for the two ways an accepted call can end; dropped unused, it fails the request.
using SharedRespond = std::shared_ptr<Respond>;

// Both callbacks share one Respond through a shared_ptr. Whichever of them runs answers the
// request, and the Respond is destroyed uncalled only once both copies are dropped.
CallRoute request_route(SharedRespond respond) {
    return CallRoute{
        .reply =
            [respond](commands::CommandReply reply) {
                HttpResponse response;
                try {
                    response = reply_answer(std::move(reply));
                } catch (const std::bad_alloc&) {
                    // If building the reply runs out of memory, a 500 text answer is sent instead.
                    // The failure callback always answers 500 with its given text.
                    response = plain_text_answer(500, "out of memory while writing the answer");
                }
                (*respond)(std::move(response));
            },
        .failure = [respond](std::string text) { (*respond)(plain_text_answer(500, text)); },
    };
}

// Returns the body reader handed to accept_call. It asks the source for at most MAX_CALL_BYTES
// only when called, so a call refused before admission never reads its body.
TakeBody body_when_admitted(BodySource source, BodyKind kind, commands::JsonReader reader) {
    return [source = std::move(source), kind, reader = std::move(reader)](BodyReady ready) mutable {
        source(MAX_CALL_BYTES,
               [kind, reader = std::move(reader), ready = std::move(ready)](BodyBytes bytes) mutable {
                   if (!bytes) {
                       // A body over the limit gets the shared limit text; any other read failure
                       // gets a fixed message.
                       ready(std::unexpected(bytes.error() == BodyFailure::too_large
                                                 ? body_too_large_text()
                                                 : "failed to read the request body"));
                       return;
                   }
                   // body starts as an empty error only so that it can be assigned inside the try.
                   std::expected<commands::ArgumentBody, std::string> body = std::unexpected(std::string());
                   try {
                       body = read_request_body(kind, std::move(*bytes), reader);
                   } catch (const std::bad_alloc&) {
                       body = std::unexpected("out of memory while reading the request");
                   }
                   ready(std::move(body));
               });
    };
}

}  // namespace

void handle_bridge_request(const std::shared_ptr<WebViewBridge>& bridge, RequestHead head, BodySource body,
                           Respond respond) {
    // The method is checked before the bridge. So a preflight succeeds, and a GET gets 405, even
    // when the web view is gone.
    if (head.method == "OPTIONS") {
        respond(options_answer());
        return;
    }
    if (head.method != "POST") {
        respond(plain_text_answer(405, "only POST and OPTIONS are allowed"));
        return;
    }
    if (bridge == nullptr) {
        respond(plain_text_answer(500, "failed to acquire webview reference"));
        return;
    }
    std::expected<ParsedRequest, std::string> parsed = std::unexpected(std::string());
    try {
        // Only the head is passed, with an empty body; the real body stays in the source until the
        // call is admitted.
        parsed = parse_bridge_request(
            HttpRequest{std::move(head.method), std::move(head.address), std::move(head.headers), {}});
    } catch (const std::bad_alloc&) {
        parsed = std::unexpected("out of memory while reading the request");
    }
    if (!parsed) {
        // Any header failure answers 500 with the parser's message, and the body is never read.
        respond(plain_text_answer(500, parsed.error()));
        return;
    }
    accept_call(bridge, std::move(parsed->call),
                body_when_admitted(std::move(body), parsed->body_kind, bridge->json_reader()),
                request_route(std::make_shared<Respond>(std::move(respond))));
}

void handle_bridge_request(const std::shared_ptr<WebViewBridge>& bridge, const HttpRequest& request,
                           Respond respond) {
    handle_bridge_request(
        bridge, RequestHead{request.method, request.address, request.headers},
        [body = request.body](std::size_t limit, BodyDone done) mutable {
            // With a limit of 1000, a body of 1001 bytes fails as too_large and one of 1000
            // passes. done is always called before this source returns.
            if (body.size() > limit) return done(std::unexpected(BodyFailure::too_large));
            done(commands::BodyText(
                std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
        },
        std::move(respond));
}

}  // namespace pos::shell::bridge
