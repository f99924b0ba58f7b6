/*
 * Reads one call sent by the message route. The whole text is first checked as JSON by the shared
 * body reading. simdjson's on-demand parser then walks the top-level object and takes each known
 * member at most once, passing over unknown members. Small readers turn a value into a string, a
 * 32-bit callback number, the options, or the payload's raw JSON text; each gives back the reason
 * text when it fails. Once every required member is present, the payload text is read again as a
 * body of its own, so the call's arguments go through the same reading as a request body.
 */
#include "shell/bridge/call_message.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <optional>
#include <utility>

#include "commands/json_body.h"

namespace pos::shell::bridge {
namespace {

namespace ondemand = simdjson::ondemand;
using Reading = std::expected<void, std::string>;

std::string json_error(simdjson::error_code code) { return simdjson::error_message(code); }

std::string wrong_kind(std::string_view member, std::string_view expected) {
    return fmt::format("invalid type for `{}`: expected {}", member, expected);
}

// Any error from the null test counts as not null, so a value that cannot be inspected falls
// through to the typed read, which then reports it.
bool is_null(ondemand::value& value) {
    bool null = false;
    return !value.is_null().get(null) && null;
}

std::expected<std::string, std::string> read_string(ondemand::value value, std::string_view member) {
    std::string_view text;
    if (const auto error = value.get_string().get(text)) {
        // Only a value of the wrong kind gets the text that names the member; any other parser
        // error keeps simdjson's own message.
        return std::unexpected(error == simdjson::INCORRECT_TYPE ? wrong_kind(member, "a string")
                                                                 : json_error(error));
    }
    return std::string(text);
}

std::expected<std::uint32_t, std::string> read_callback(ondemand::value value, std::string_view member) {
    std::uint64_t number = 0;
    // Read as unsigned 64-bit and then bounded, so a negative number, a fraction or 4294967296 all
    // fail with the same text, while 4294967295 is accepted.
    if (value.get_uint64().get(number) || number > 0xFFFF'FFFFu) {
        return std::unexpected(
            fmt::format("invalid value for `{}`: expected a number from 0 to 4294967295", member));
    }
    return static_cast<std::uint32_t>(number);
}

// The value's JSON text as it stands in the message.
std::expected<std::string_view, std::string> raw_text(ondemand::value value) {
    ondemand::json_type type;
    if (const auto error = value.type().get(type)) return std::unexpected(json_error(error));
    std::string_view text;
    simdjson::error_code error = simdjson::SUCCESS;
    // An object or array is read through to its end to get its whole span; for a scalar,
    // raw_json_token can carry the whitespace that follows the token, so that whitespace is
    // trimmed.
    if (type == ondemand::json_type::object) {
        ondemand::object object;
        error = value.get_object().get(object);
        if (!error) error = object.raw_json().get(text);
    } else if (type == ondemand::json_type::array) {
        ondemand::array array;
        error = value.get_array().get(array);
        if (!error) error = array.raw_json().get(text);
    } else {
        text = value.raw_json_token();
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
    }
    if (error) return std::unexpected(json_error(error));
    return text;
}

Reading read_options(ondemand::value value, CallMessage& message) {
    // A null options member counts as absent, and option keys other than the two below are passed
    // over.
    if (is_null(value)) return {};
    ondemand::object options;
    if (const auto error = value.get_object().get(options)) {
        return std::unexpected(error == simdjson::INCORRECT_TYPE ? wrong_kind("options", "an object")
                                                                 : json_error(error));
    }
    for (auto field : options) {
        std::string_view key;
        if (const auto error = field.unescaped_key().get(key)) return std::unexpected(json_error(error));
        ondemand::value member;
        if (const auto error = field.value().get(member)) return std::unexpected(json_error(error));
        if (key == "requestRouteBlocked") {
            // A null requestRouteBlocked leaves the default of false.
            if (is_null(member)) continue;
            bool blocked = false;
            if (member.get_bool().get(blocked))
                return std::unexpected(wrong_kind("requestRouteBlocked", "a boolean"));
            message.request_route_blocked = blocked;
        } else if (key == "headers") {
            if (is_null(member)) continue;
            ondemand::object headers;
            // Every failure here, including a malformed value, is reported as the wrong kind.
            if (member.get_object().get(headers)) return std::unexpected(wrong_kind("headers", "an object"));
            for (auto header : headers) {
                std::string_view name;
                if (const auto error = header.unescaped_key().get(name))
                    return std::unexpected(json_error(error));
                std::string owned_name(name);
                auto header_value = read_string(header.value(), fmt::format("headers.{}", owned_name));
                if (!header_value) return std::unexpected(header_value.error());
                // Headers keep their order, and a repeated name is kept as a second entry, not
                // merged.
                message.headers.emplace_back(std::move(owned_name), std::move(*header_value));
            }
        }
    }
    return {};
}

}  // namespace

std::expected<CallMessage, std::string> read_call_message(std::string_view text,
                                                          const commands::JsonReader& reader) {
    // The whole text is read as JSON first, by the same reading as every body, so that a message is
    // JSON exactly when a request body would be; then its members are picked out.
    auto whole = commands::read_json_body(text, reader);
    if (!whole) return std::unexpected(std::move(whole.error()));
    ondemand::parser own_parser;
    // When the reader carries a parser, that parser is reused; otherwise a local one serves this
    // message alone.
    ondemand::parser& parser = reader ? *reader : own_parser;
    ondemand::document document;
    if (const auto error = parser.iterate(whole->text.padded()).get(document))
        return std::unexpected(json_error(error));
    ondemand::object object;
    if (const auto error = document.get_object().get(object)) {
        // A top-level array, string or number is refused as not an object.
        return std::unexpected(error == simdjson::INCORRECT_TYPE ? "expected a JSON object"
                                                                 : json_error(error));
    }

    CallMessage message;
    // A view into the whole message's text, which outlives the loop: the payload is copied once,
    // into its body.
    std::optional<std::string_view> payload;
    // A flag for each member turns a repeated member into an error instead of letting the later
    // value overwrite the earlier one; payload uses its own optional as its flag.
    bool seen_cmd = false, seen_callback = false, seen_error = false, seen_options = false, seen_key = false,
         seen_repeat = false;
    auto first = [](bool& seen, std::string_view member) -> Reading {
        if (seen) return std::unexpected(fmt::format("duplicate field `{}`", member));
        seen = true;
        return {};
    };
    for (auto field : object) {
        std::string_view raw_key;
        if (const auto error = field.unescaped_key().get(raw_key)) return std::unexpected(json_error(error));
        const std::string key(raw_key);
        ondemand::value value;
        if (const auto error = field.value().get(value)) return std::unexpected(json_error(error));
        Reading reading;
        if (key == "cmd") {
            reading = first(seen_cmd, key);
            if (reading) {
                auto command = read_string(value, key);
                if (!command) return std::unexpected(command.error());
                message.command = std::move(*command);
            }
        } else if (key == "callback" || key == "error") {
            // callback and error share one branch, and the key picks both the flag and the field
            // that is filled.
            reading = first(key == "callback" ? seen_callback : seen_error, key);
            if (reading) {
                auto number = read_callback(value, key);
                if (!number) return std::unexpected(number.error());
                (key == "callback" ? message.success_callback : message.error_callback) = *number;
            }
        } else if (key == "options") {
            reading = first(seen_options, key);
            // The outcome of read_options goes into reading and is checked below with the others.
            if (reading) reading = read_options(value, message);
        } else if (key == "payload") {
            if (payload) return std::unexpected("duplicate field `payload`");
            auto raw = raw_text(value);
            if (!raw) return std::unexpected(raw.error());
            // Only the view is kept here; the payload is parsed once, as a body, after every
            // member is known.
            payload = *raw;
        } else if (key == "repeat") {
            reading = first(seen_repeat, key);
            // A null repeat leaves it false; any value that is not a boolean, such as 1 or "yes",
            // makes get_bool return an error.
            if (reading && !is_null(value) && value.get_bool().get(message.repeat))
                return std::unexpected(wrong_kind("repeat", "a boolean"));
        } else if (key == "__CALL_KEY__") {
            reading = first(seen_key, key);
            if (reading) {
                auto call_key = read_string(value, key);
                if (!call_key) return std::unexpected(call_key.error());
                message.call_key = std::move(*call_key);
            }
        }
        // A key that matches none of the branches leaves reading default-constructed, which holds
        // success, so the member is skipped.
        if (!reading) return std::unexpected(reading.error());
    }
    // The check runs after the loop, in this order, so a message that lacks both error and payload
    // reports only `error`; options and repeat may be left out.
    for (const auto& [seen, member] :
         {std::pair{seen_cmd, "cmd"}, std::pair{seen_callback, "callback"}, std::pair{seen_error, "error"},
          std::pair{payload.has_value(), "payload"}, std::pair{seen_key, "__CALL_KEY__"}}) {
        if (!seen) return std::unexpected(fmt::format("missing field `{}`", member));
    }
    // The view still points into the text this function holds in whole, so it is valid here.
    auto body = commands::read_json_body(*payload, reader);
    if (!body) return std::unexpected(std::move(body.error()));
    message.payload = std::move(*body);
    return message;
}

}  // namespace pos::shell::bridge
