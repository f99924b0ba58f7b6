#include "commands/read_argument.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <variant>

#include "commands/byte_array.h"
#include "commands/json_number.h"
#include "commands/json_text.h"
#include "commands/value_description.h"

namespace pos::commands {

using simdjson::error_code;
using simdjson::ondemand::json_type;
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

// What the reader says of text whose punctuation is wrong or that breaks off.
std::unexpected<Reason> malformed() { return reader_error(simdjson::TAPE_ERROR); }

using Number = JsonNumber;

ReasonOr<Number> read_number(value& json) {
    auto number = read_json_number(json);
    if (!number) return reader_error(number.error());
    return *number;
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

// Describes a number or literal (the only values that reach the reader as values of their own).
ReasonOr<std::string> describe_scalar(value& json) {
    json_type type;
    if (auto error = json.type().get(type)) return reader_error(error);
    switch (type) {
        case json_type::null: {
            bool is_null = false;
            if (auto error = json.is_null().get(is_null)) return reader_error(error);
            if (!is_null) return reader_error(simdjson::N_ATOM_ERROR);
            return std::string(kNullDescription);
        }
        case json_type::boolean: {
            bool flag;
            if (auto error = json.get_bool().get(flag)) return reader_error(error);
            return describe_boolean(flag);
        }
        case json_type::number: {
            auto number = read_number(json);
            if (!number) return std::unexpected(std::move(number.error()));
            return describe_number(*number);
        }
        default:
            break;
    }
    return reader_error(simdjson::INCORRECT_TYPE);
}

// An integer from 0 to `max`, written without fraction or exponent.
ReasonOr<std::uint64_t> read_unsigned(value& json, std::uint64_t max, std::string_view expected) {
    std::uint64_t plain;
    if (!json.get_uint64().get(plain)) {
        if (plain <= max) return plain;
        return invalid_value(describe_integer(plain), expected);
    }

    json_type type;
    if (auto error = json.type().get(type)) return reader_error(error);
    if (type != json_type::number) {
        auto description = describe_scalar(json);
        if (!description) return std::unexpected(std::move(description.error()));
        return invalid_type(*description, expected);
    }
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

}  // namespace

// Finds an argument's member in the body's text and reads values out of it with the body's reader,
// one value at a time.
struct ArgumentLookup {
    ArgumentLookup(CallArguments& arguments, std::string_view command, std::string_view key)
        : arguments(arguments), command(command), key(key) {}

    CallArguments& arguments;
    std::string_view command;
    std::string_view key;

    std::string_view text() const { return arguments.body_->text.view(); }
    simdjson::ondemand::parser& reader() const { return *arguments.reader_; }

    // Where the value of the member named `key` starts in the body's object; the first such member
    // when the name repeats. Each argument is looked up from the start, so the order of the members
    // is free, and members of other names are skipped unread.
    ReasonOr<std::size_t> find() {
        using namespace json_text;
        if (arguments.raw_body_) {
            return std::unexpected(
                fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                            command, key));
        }
        auto missing = [&] {
            return std::unexpected(fmt::format("command {} missing required key {}", command, key));
        };
        const std::string_view body = text();

        std::size_t at = skip_white_space(body, 0);
        if (at == body.size()) return reader_error(simdjson::EMPTY);
        if (body[at] != '{') return missing();
        at = skip_white_space(body, at + 1);
        if (at < body.size() && body[at] == '}') return missing();
        for (;;) {
            const std::size_t name_end = string_end(body, at);
            if (name_end == npos) return malformed();
            auto named = has_name(at, name_end);
            if (!named) return std::unexpected(std::move(named.error()));

            at = skip_white_space(body, name_end);
            if (at == body.size() || body[at] != ':') return malformed();
            at = skip_white_space(body, at + 1);
            if (*named) return at;

            const std::size_t value_stop = value_end(body, at);
            if (value_stop == npos) return malformed();
            at = skip_white_space(body, value_stop);
            if (at == body.size()) return malformed();
            if (body[at] == '}') return missing();
            if (body[at] != ',') return malformed();
            at = skip_white_space(body, at + 1);
        }
    }

    // Whether the member name in [at, end) (quotes included) is `key`, by exact comparison of the
    // text it stands for.
    ReasonOr<bool> has_name(std::size_t at, std::size_t end) {
        const std::string_view written = text().substr(at + 1, end - at - 2);
        if (written.find('\\') == std::string_view::npos) return written == key;
        auto name = string_at(at);
        if (!name) return std::unexpected(std::move(name.error()));
        return *name == key;
    }

    // The text of the string whose opening quote is at `at`, its escapes undone. It stays valid
    // until the reader reads again.
    ReasonOr<std::string_view> string_at(std::size_t at) {
        const std::size_t end = json_text::string_end(text(), at);
        if (end == json_text::npos) return malformed();
        // The body goes on after the string and is padded at its end, so the reader can take the
        // string where it stands.
        const std::size_t readable = text().size() - at + simdjson::SIMDJSON_PADDING;
        simdjson::ondemand::document document;
        if (auto error = reader().iterate(text().data() + at, end - at, readable).get(document)) {
            return reader_error(error);
        }
        std::string_view unescaped;
        if (auto error = document.get_string().get(unescaped)) return reader_error(error);
        return unescaped;
    }

    // Hands the number or literal at `at` to `use` as a value of the reader. It is read as the
    // element of a one-element array, just as the body's check reads every number inside the body.
    template <class Use>
    auto with_scalar(std::size_t at, Use&& use) -> decltype(use(std::declval<value&>())) {
        const std::size_t end = json_text::scalar_end(text(), at);
        if (end == at) return malformed();
        const std::string_view token = text().substr(at, end - at);
        const simdjson::padded_string padded(json_text::as_array_element(token));

        simdjson::ondemand::document document;
        simdjson::ondemand::array array;
        if (auto error = reader().iterate(padded).get(document)) return reader_error(error);
        if (auto error = document.get_array().get(array)) return reader_error(error);
        for (auto element : array) {
            value json;
            if (auto error = element.get(json)) return reader_error(error);
            return use(json);
        }
        return malformed();
    }

    ReasonOr<std::string> describe_at(std::size_t at) {
        switch (text()[at]) {
            case '[':
                return std::string(kSequenceDescription);
            case '{':
                return std::string(kMapDescription);
            case '"': {
                auto string = string_at(at);
                if (!string) return std::unexpected(std::move(string.error()));
                return describe_string(*string);
            }
            default:
                return with_scalar(at, [](value& json) { return describe_scalar(json); });
        }
    }

    std::unexpected<Reason> wrong_type_at(std::size_t at, std::string_view expected) {
        auto description = describe_at(at);
        if (!description) return std::unexpected(std::move(description.error()));
        return invalid_type(*description, expected);
    }

    ReasonOr<std::uint64_t> unsigned_at(std::size_t at, std::uint64_t max, std::string_view expected) {
        const char first = text()[at];
        if (first == '"' || first == '[' || first == '{') return wrong_type_at(at, expected);
        return with_scalar(at, [&](value& json) { return read_unsigned(json, max, expected); });
    }

    // At most what the body could hold: every element takes two characters or more.
    std::size_t payload_reserve() const { return std::min(kPayloadReserveLimit, text().size() / 2 + 1); }

    ReasonOr<std::string> convert(std::size_t at, std::type_identity<std::string>) {
        if (text()[at] != '"') return wrong_type_at(at, kExpectedString);
        auto string = string_at(at);
        if (!string) return std::unexpected(std::move(string.error()));
        return std::string(*string);
    }

    ReasonOr<std::uint16_t> convert(std::size_t at, std::type_identity<std::uint16_t>) {
        auto port = unsigned_at(at, std::numeric_limits<std::uint16_t>::max(), kExpectedU16);
        if (!port) return std::unexpected(std::move(port.error()));
        return static_cast<std::uint16_t>(*port);
    }

    ReasonOr<Payload> convert(std::size_t at, std::type_identity<Payload>) {
        if (text()[at] != '[') return wrong_type_at(at, kExpectedSequence);
        // The body's check may have read this array already.
        const auto& read = arguments.body_->byte_arrays;
        const auto found = std::ranges::lower_bound(read, at, {}, &ReadByteArray::at);
        if (found != read.end() && found->at == at) return found->bytes;
        const auto read_other = [&](std::size_t element) -> ElementReading {
            auto byte = unsigned_at(at + element, std::numeric_limits<std::uint8_t>::max(), kExpectedU8);
            if (!byte) return std::unexpected(std::move(byte.error()));
            return static_cast<std::uint8_t>(*byte);
        };
        return read_byte_array(text().substr(at), payload_reserve(), read_other,
                               simdjson::error_message(simdjson::TAPE_ERROR));
    }

    template <ArgumentKind T>
    ReasonOr<T> read() {
        auto at = find();
        if (!at) return std::unexpected(std::move(at.error()));
        if (*at == text().size()) return malformed();
        return convert(*at, std::type_identity<T>{});
    }
};

CallArguments::CallArguments(const CommandRequest& request) {
    if (const auto* json = std::get_if<JsonBody>(&request.body)) {
        body_ = json;
        reader_ = json->reader ? json->reader : make_json_reader();
    } else {
        raw_body_ = true;
    }
}

template <ArgumentKind T>
ArgumentResult<T> read_argument(std::string_view command, std::string_view key, CallArguments& arguments,
                                const MatchedGrants& /*matched_grants*/) {
    auto result = ArgumentLookup(arguments, command, key).read<T>();
    if (!result) {
        return std::unexpected(ArgumentError{
            fmt::format("invalid args `{}` for command `{}`: {}", key, command, result.error())});
    }
    return std::move(*result);
}

template ArgumentResult<std::string> read_argument<std::string>(std::string_view, std::string_view,
                                                                CallArguments&, const MatchedGrants&);
template ArgumentResult<std::uint16_t> read_argument<std::uint16_t>(std::string_view, std::string_view,
                                                                    CallArguments&, const MatchedGrants&);
template ArgumentResult<Payload> read_argument<Payload>(std::string_view, std::string_view, CallArguments&,
                                                        const MatchedGrants&);

}  // namespace pos::commands
