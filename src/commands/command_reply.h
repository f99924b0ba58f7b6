#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pos::commands {

// The answer to one call: success with a value, or rejection with a value.
struct CommandReply {
    // One JSON value as compact JSON text.
    struct Json {
        std::string text;
        bool operator==(const Json&) const = default;
    };
    struct Success {
        std::variant<Json, std::vector<std::uint8_t>> value;
        bool operator==(const Success&) const = default;
    };
    // Every rejection of this program carries a JSON string: the message the page sees.
    struct Rejection {
        Json value;
        bool operator==(const Rejection&) const = default;
    };

    std::variant<Success, Rejection> outcome;

    static CommandReply success_json(std::string json_text) { return {Success{Json{std::move(json_text)}}}; }
    static CommandReply success_bytes(std::vector<std::uint8_t> bytes) { return {Success{std::move(bytes)}}; }
    // A rejection whose value is `message` as a JSON string.
    static CommandReply rejection(std::string_view message);

    bool is_success() const { return std::holds_alternative<Success>(outcome); }

    bool operator==(const CommandReply&) const = default;
};

}  // namespace pos::commands
