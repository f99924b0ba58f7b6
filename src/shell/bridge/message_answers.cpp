/*
 * Turns a command reply into one JSON answer text for the message route. The text takes one of
 * three forms: the value inline, the bytes inline as an array, or a parked answer that the page
 * then fetches through the answer channel. message_answer picks the form from the reply's kind,
 * its size and the target's flags, and the helpers above it only format. Parking moves the value
 * into the web view's ParkedAnswers and puts only its number in the text, so the value stays
 * stored until a channel fetch takes it out.
 */
#include "shell/bridge/message_answers.h"

#include <fmt/format.h>

#include <utility>
#include <variant>
#include <vector>

#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only JSON whose first non-blank character opens an object or an array counts here. A bare string
// or number of any length, or an all-blank text, is sent inline.
bool is_object_or_array(std::string_view json) {
    const auto first = json.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (json[first] == '{' || json[first] == '[');
}

// The JSON is pasted in unescaped, so it must already be valid JSON. For example, callback 7 with
// "[1]" gives {"callback":7,"value":[1]}.
std::string with_value(std::uint32_t callback, std::string_view json) {
    std::string out = fmt::format("{{\"callback\":{},\"value\":", callback);
    out.reserve(out.size() + json.size() + 1);
    out += json;
    out += '}';
    return out;
}

// Bytes {1, 255} become "[1,255]". The reserve of four characters per byte covers up to three
// digits and a comma.
std::string number_array(const Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ',';
        fmt::format_to(std::back_inserter(out), "{}", bytes[i]);
    }
    out += ']';
    return out;
}

std::string with_bytes(std::uint32_t callback, const Bytes& bytes) {
    return fmt::format("{{\"callback\":{},\"bytes\":{}}}", callback, number_array(bytes));
}

std::string parked(std::uint32_t callback, std::uint32_t id) {
    return fmt::format("{{\"callback\":{},\"channel\":{}}}", callback, id);
}

}  // namespace

std::string message_answer(commands::CommandReply reply, const MessageReplyTarget& target,
                           ParkedAnswers& parked_answers) {
    // A rejection always goes inline to the error callback, whatever its size and whatever the
    // target's flags.
    if (const auto* rejection = std::get_if<commands::CommandReply::Rejection>(&reply.outcome)) {
        return with_value(target.error_callback, rejection->value.text);
    }
    auto& value = std::get<commands::CommandReply::Success>(reply.outcome).value;
    const std::uint32_t callback = target.success_callback;
    // The answer channel: a page that still has its request route fetches large answers by request.
    const bool channel = !target.request_route_blocked && !target.channel_fetch;

    if (auto* json = std::get_if<commands::CommandReply::Json>(&value)) {
        // An object of 8192 characters, with the request route open, is parked. One of 8191
        // characters is sent inline. So is any size when the route is blocked or the call is the
        // channel fetch itself.
        if (channel && is_object_or_array(json->text) && json->text.size() > MAX_DIRECT_CHANNEL_JSON) {
            return parked(callback, parked_answers.park(std::move(value)));
        }
        return with_value(callback, json->text);
    }
    const auto& bytes = std::get<Bytes>(value);
    // The channel fetch always gets raw bytes inline, so a fetched answer is never parked again.
    // With the channel open, 1023 bytes go inline and 1024 are parked.
    if (target.channel_fetch || (channel && bytes.size() < MIN_PARKED_BYTES)) {
        return with_bytes(callback, bytes);
    }
    // With the request route blocked, the page cannot fetch a parked answer. The bytes then go as
    // a JSON number array under "value", at any size.
    if (!channel) return with_value(callback, number_array(bytes));
    return parked(callback, parked_answers.park(std::move(value)));
}

// The text is written as a JSON string literal through support::json_string.
std::string console_error_answer(std::string_view text) {
    return fmt::format("{{\"consoleError\":{}}}", support::json_string(text));
}

}  // namespace pos::shell::bridge
