#include "commands/read_argument.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <variant>

#include "commands/plain_byte_array.h"
#include "commands/value_description.h"

namespace pos::commands {

using simdjson::error_code;
using simdjson::ondemand::json_type;
using simdjson::ondemand::number_type;
using simdjson::ondemand::value;

namespace {

// Why one argument could not be read, before the key and the command are put around it.
using Reason = std::string;

template <class T>
using ReasonOr = std::expected<T, Reason>;

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedSequence = "a sequence";
constexpr std::string_view kExpectedU16 = "u16";
constexpr std::string_view kExpectedU8 = "u8";

std::unexpected<Reason> invalid_type(std::string_view description, std::string_view expected) {
    return std::unexpected(fmt::format("invalid type: {}, expected {}", description, expected));
}

std::unexpected<Reason> invalid_value(std::string_view description, std::string_view expected) {
    return std::unexpected(fmt::format("invalid value: {}, expected {}", description, expected));
}

// The body's text is checked before the call is made, so the reader meets an error only when that
// check was skipped; the reader's own message is then the most honest reason.
std::unexpected<Reason> reader_error(error_code code) {
    return std::unexpected(Reason(simdjson::error_message(code)));
}

// A number as the text wrote it: integers stay integers; one too large for 64 bits, like every
// number with a fraction or an exponent, is a double.
using Number = std::variant<std::int64_t, std::uint64_t, double>;

ReasonOr<Number> read_number(value& number) {
    number_type type;
    if (auto error = number.get_number_type().get(type)) return reader_error(error);
    if (type == number_type::signed_integer) {
        std::int64_t signed_value;
        if (!number.get_int64().get(signed_value)) return signed_value;
    } else if (type == number_type::unsigned_integer) {
        std::uint64_t unsigned_value;
        if (!number.get_uint64().get(unsigned_value)) return unsigned_value;
    }
    double floating_value;
    if (auto error = number.get_double().get(floating_value)) return reader_error(error);
    return floating_value;
}

std::string describe_number(const Number& number) {
    return std::visit(
        [](auto n) {
            if constexpr (std::is_same_v<decltype(n), double>) {
                return describe_floating_point(n);
            } else {
                return describe_integer(n);
            }
        },
        number);
}

ReasonOr<std::string> describe(value& json) {
    json_type type;
    if (auto error = json.type().get(type)) return reader_error(error);
    switch (type) {
        case json_type::array: return std::string(kSequenceDescription);
        case json_type::object: return std::string(kMapDescription);
        case json_type::null: return std::string(kNullDescription);
        case json_type::boolean: {
            bool flag;
            if (auto error = json.get_bool().get(flag)) return reader_error(error);
            return describe_boolean(flag);
        }
        case json_type::string: {
            std::string_view text;
            if (auto error = json.get_string().get(text)) return reader_error(error);
            return describe_string(text);
        }
        case json_type::number: {
            auto number = read_number(json);
            if (!number) return std::unexpected(std::move(number.error()));
            return describe_number(*number);
        }
    }
    return reader_error(simdjson::INCORRECT_TYPE);
}

std::unexpected<Reason> wrong_type(value& json, std::string_view expected) {
    auto description = describe(json);
    if (!description) return std::unexpected(std::move(description.error()));
    return invalid_type(*description, expected);
}

// An integer from 0 to `max`, written without fraction or exponent.
ReasonOr<std::uint64_t> read_unsigned(value& json, std::uint64_t max, std::string_view expected) {
    // Nearly every element of a real payload takes this path.
    std::uint64_t plain;
    if (!json.get_uint64().get(plain)) {
        if (plain <= max) return plain;
        return invalid_value(describe_integer(plain), expected);
    }

    json_type type;
    if (auto error = json.type().get(type)) return reader_error(error);
    if (type != json_type::number) return wrong_type(json, expected);
    auto number = read_number(json);
    if (!number) return std::unexpected(std::move(number.error()));
    if (const auto* floating = std::get_if<double>(&*number)) {
        return invalid_type(describe_floating_point(*floating), expected);
    }
    if (const auto* signed_value = std::get_if<std::int64_t>(&*number)) {
        // "-0" is an integer written with a sign, and it is zero.
        if (*signed_value >= 0 && static_cast<std::uint64_t>(*signed_value) <= max) {
            return static_cast<std::uint64_t>(*signed_value);
        }
    }
    return invalid_value(describe_number(*number), expected);
}

ReasonOr<std::string> convert(value& json, std::type_identity<std::string>) {
    std::string_view text;
    const auto error = json.get_string().get(text);
    if (error == simdjson::INCORRECT_TYPE) return wrong_type(json, kExpectedString);
    if (error) return reader_error(error);
    return std::string(text);
}

ReasonOr<std::uint16_t> convert(value& json, std::type_identity<std::uint16_t>) {
    auto port = read_unsigned(json, std::numeric_limits<std::uint16_t>::max(), kExpectedU16);
    if (!port) return std::unexpected(std::move(port.error()));
    return static_cast<std::uint16_t>(*port);
}

ReasonOr<Payload> read_byte_array(simdjson::ondemand::array& array, std::size_t reserve) {
    Payload bytes;
    bytes.reserve(reserve);
    for (auto element : array) {
        value json;
        if (auto error = element.get(json)) return reader_error(error);
        auto byte = read_unsigned(json, std::numeric_limits<std::uint8_t>::max(), kExpectedU8);
        if (!byte) return std::unexpected(std::move(byte.error()));
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    return bytes;
}

}  // namespace

// Finds the member of the body's object that an argument is read from.
struct ArgumentLookup {
    static ReasonOr<value> find(CallArguments& arguments, std::string_view command, std::string_view key) {
        if (arguments.raw_body_) {
            return std::unexpected(fmt::format(
                "command {} expected a value for key {} but the IPC call used a bytes payload", command, key));
        }
        auto missing = [&] { return std::unexpected(fmt::format("command {} missing required key {}", command, key)); };
        if (arguments.index_error_) return reader_error(arguments.index_error_);

        // Each argument is looked up from the start, so the order of the members is free.
        arguments.document_.rewind();
        simdjson::ondemand::object object;
        if (auto error = arguments.document_.get_object().get(object)) {
            if (error == simdjson::INCORRECT_TYPE) return missing();
            return reader_error(error);
        }
        for (auto field : object) {
            std::string_view name;
            if (auto error = field.unescaped_key().get(name)) return reader_error(error);
            if (name == key) return field.value();
        }
        return missing();
    }

    // At most what the body could hold: every element takes two characters or more.
    static std::size_t payload_reserve(const CallArguments& arguments) {
        return std::min(kPayloadReserveLimit, arguments.body_.size() / 2 + 1);
    }

    // The body's text from where `json` starts to the end of the body.
    static std::string_view text_from(const CallArguments& arguments, value& json) {
        const std::string_view token = json.raw_json_token();
        const auto offset = static_cast<std::size_t>(token.data() - arguments.body_.data());
        if (offset >= arguments.body_.size()) return {};
        return arguments.body_.substr(offset);
    }
};

namespace {

ReasonOr<Payload> convert_payload(const CallArguments& arguments, value& json) {
    const auto reserve = ArgumentLookup::payload_reserve(arguments);
    if (auto bytes = scan_plain_byte_array(ArgumentLookup::text_from(arguments, json), reserve)) {
        return std::move(*bytes);
    }
    simdjson::ondemand::array array;
    const auto error = json.get_array().get(array);
    if (error == simdjson::INCORRECT_TYPE) return wrong_type(json, kExpectedSequence);
    if (error) return reader_error(error);
    return read_byte_array(array, reserve);
}

template <ArgumentKind T>
ReasonOr<T> read_member(CallArguments& arguments, std::string_view command, std::string_view key) {
    auto member = ArgumentLookup::find(arguments, command, key);
    if (!member) return std::unexpected(std::move(member.error()));
    if constexpr (std::is_same_v<T, Payload>) {
        return convert_payload(arguments, *member);
    } else {
        return convert(*member, std::type_identity<T>{});
    }
}

}  // namespace

CallArguments::CallArguments(const CommandRequest& request) {
    if (const auto* json = std::get_if<JsonBody>(&request.body)) {
        body_ = std::string_view(json->text.data(), json->text.size());
        index_error_ = parser_.iterate(json->text).get(document_);
    } else {
        raw_body_ = true;
    }
}

template <ArgumentKind T>
ArgumentResult<T> read_argument(std::string_view command, std::string_view key, CallArguments& arguments,
                                const MatchedGrants& /*matched_grants*/) {
    auto result = read_member<T>(arguments, command, key);
    if (!result) {
        return std::unexpected(
            ArgumentError{fmt::format("invalid args `{}` for command `{}`: {}", key, command, result.error())});
    }
    return std::move(*result);
}

template ArgumentResult<std::string> read_argument<std::string>(std::string_view, std::string_view, CallArguments&,
                                                                const MatchedGrants&);
template ArgumentResult<std::uint16_t> read_argument<std::uint16_t>(std::string_view, std::string_view,
                                                                    CallArguments&, const MatchedGrants&);
template ArgumentResult<Payload> read_argument<Payload>(std::string_view, std::string_view, CallArguments&,
                                                        const MatchedGrants&);

}  // namespace pos::commands
