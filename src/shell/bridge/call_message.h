#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "commands/command_call.h"

namespace pos::shell::bridge {

// A call as the message route carries it: one JSON object.
struct CallMessage {
    std::string command;                 // `cmd`
    std::uint32_t success_callback = 0;  // `callback`
    std::uint32_t error_callback = 0;    // `error`
    commands::CallHeaders headers;       // `options.headers`
    bool request_route_blocked = false;  // `options.requestRouteBlocked`
    commands::JsonBody payload;          // `payload`, read by the same JSON reading as a request's body
    std::string call_key;                // `__CALL_KEY__`
    // `repeat`: the page sends again a call whose request failed in the page; the call keeps the
    // callback numbers of its first attempt, which tell the two apart.
    bool repeat = false;
};

// Reads the text of a message, or gives the reason it cannot be read (not JSON, a member missing,
// repeated or of the wrong kind). Members that are not part of a call message are passed over.
std::expected<CallMessage, std::string> read_call_message(std::string_view text,
                                                          const commands::JsonReader& reader);

}  // namespace pos::shell::bridge
