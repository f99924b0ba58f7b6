// The message route: a text that a page handed to `ipc.postMessage`, with the address of the
// document that posted it; answered back to that document.

#include <new>
#include <string>
#include <utility>

#include "context/plugin_command.h"
#include "shell/bridge/accept_call.h"
#include "shell/bridge/call_limits.h"
#include "shell/bridge/call_message.h"
#include "shell/bridge/message_answers.h"
#include "shell/bridge/script_bridge.h"
#include "support/url.h"

namespace pos::shell::bridge {

void handle_bridge_message(const std::shared_ptr<WebViewBridge>& bridge, std::string_view text,
                           std::string_view sender_address, MessageAnswer answer) {
    // In both early returns `answer` is destroyed uncalled, so the posting document gets no reply
    // at all.
    if (bridge == nullptr) return;
    auto calling_address = support::Url::parse(sender_address);
    if (!calling_address) return;

    // A text over the limit is refused before it is parsed.
    if (text.size() > MAX_CALL_BYTES) {
        // The size check runs before read_call_message, so an oversize text is never parsed.
        // Errors at this stage go to the console, because no callback numbers are known yet.
        answer(console_error_answer("JSON error: " + message_too_large_text()));
        return;
    }
    auto message = read_call_message(text, bridge->json_reader());
    if (!message) {
        answer(console_error_answer("JSON error: " + message.error()));
        return;
    }
    // The callback numbers are copied into target before message is moved into call. channel_fetch
    // marks a call to the channel's fetch command, whose answer must never be parked again.
    const MessageReplyTarget target{
        .success_callback = message->success_callback,
        .error_callback = message->error_callback,
        .request_route_blocked = message->request_route_blocked,
        .channel_fetch = message->command == context::CHANNEL_FETCH_COMMAND,
    };
    // remembered is false for the message route; the request route sets it to true.
    BridgeCall call{
        .command = std::move(message->command),
        .success_callback = message->success_callback,
        .error_callback = message->error_callback,
        .calling_address = std::move(*calling_address),
        .headers = std::move(message->headers),
        .call_key = std::move(message->call_key),
        .remembered = false,
        .repeat = message->repeat,
    };
    // The payload came inside the message text, so the body is at hand at once rather than read
    // later.
    accept_call(bridge, std::move(call), body_at_hand(std::move(message->payload)),
                CallRoute{
                    .reply =
                        [target, parked = bridge->parked_answers_handle(),
                         answer = std::move(answer)](commands::CommandReply reply) mutable {
                            // The parked answers are held only weakly. If they are gone by the
                            // time the command replies, the reply is dropped and answer is
                            // destroyed uncalled.
                            const auto parked_answers = parked.lock();
                            if (!parked_answers) return;
                            std::string text;
                            try {
                                text = message_answer(std::move(reply), target, *parked_answers);
                            } catch (const std::bad_alloc&) {
                                // If writing the answer runs out of memory, a short rejection is
                                // written in its place, so the page's error callback still runs.
                                // An allocation failure during this second write is not caught.
                                text = message_answer(commands::CommandReply::rejection(
                                                          "out of memory while writing the answer"),
                                                      target, *parked_answers);
                            }
                            answer(std::move(text));
                        },
                    .failure = nullptr,
                });
}

}  // namespace pos::shell::bridge
