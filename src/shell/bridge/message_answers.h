#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_reply.h"
#include "shell/bridge/parked_answers.h"

namespace pos::shell::bridge {

// The answers of the message route, as texts for the posting document's bridge (call.js reads
// them). Each is one JSON object:
//   {"callback":N,"value":V}    run callback N with the JSON value V
//   {"callback":N,"bytes":[…]}  run callback N with a new ArrayBuffer holding these bytes
//   {"callback":N,"channel":K}  fetch the answer parked under K, then run callback N with it
//   {"consoleError":"…"}        write the text to the console as an error

// Where a message's reply goes and how it may travel.
struct MessageReplyTarget {
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;
    // The page has given up the request route, so it cannot fetch parked answers by request.
    bool request_route_blocked = false;
    // The call was the channel fetch itself: its answer is never parked again.
    bool channel_fetch = false;
};

// An object or array of JSON text longer than this goes through the answer channel.
inline constexpr std::size_t MAX_DIRECT_CHANNEL_JSON = 8191;
// Raw bytes fewer than this go directly.
inline constexpr std::size_t MIN_PARKED_BYTES = 1024;

// Writes the reply as an answer, parking it first when it takes the answer channel.
std::string message_answer(commands::CommandReply reply, const MessageReplyTarget& target,
                           ParkedAnswers& parked);

std::string console_error_answer(std::string_view text);

}  // namespace pos::shell::bridge
