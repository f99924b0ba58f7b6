#include "commands/json_body.h"

#include <string>
#include <utility>

#include "commands/byte_array.h"
#include "commands/json_number.h"
#include "commands/json_text.h"

namespace pos::commands {
namespace {

using simdjson::error_code;
using simdjson::ondemand::json_type;
using simdjson::ondemand::value;

// Deeper nesting is refused, as the JSON reader's own tree parser refuses it; the walk below goes
// one call deeper for each level, so the bound also bounds the stack it takes.
constexpr std::size_t kMaxDepth = simdjson::DEFAULT_MAX_DEPTH;

// A byte array this long or longer is kept when the check reads it whole: a print job's `data` is
// then not read a second time. Shorter ones cost little to read again and are not worth keeping.
constexpr std::size_t kKeptByteArray = 64;

template <class Json>
error_code check_number(Json& number) {
    auto read = read_json_number(number);
    return read ? simdjson::SUCCESS : read.error();
}

// Reads every part of a body's value, as the argument reader would when it reads it, and keeps the
// long byte arrays it meets.
struct BodyCheck {
    std::string_view text;
    std::vector<ReadByteArray>& byte_arrays;

    // An array whose every element is written plainly (an integer 0 to 255 without sign, fraction,
    // exponent or leading zero) is read straight from the text at the speed of a plain scan, its
    // bytes kept; the JSON reader only steps over it. Any other array is walked element by element.
    error_code check_array(value& json, std::size_t depth) {
        const std::string_view token = json.raw_json_token();
        const std::size_t at = static_cast<std::size_t>(token.data() - text.data());
        if (at < text.size() && text[at] == '[') {
            const auto not_plain = [](std::size_t) -> ElementReading {
                return std::unexpected(std::string());
            };
            const std::string_view rest = text.substr(at);
            auto plain =
                read_byte_array(rest, std::min(MAX_PRINT_PAYLOAD, rest.size() / 2 + 1), not_plain, "");
            if (plain) {
                simdjson::ondemand::array array;
                if (auto error = json.get_array().get(array)) return error;
                std::string_view whole;
                if (auto error = array.raw_json().get(whole)) return error;
                if (plain->size() >= kKeptByteArray) byte_arrays.push_back({at, std::move(*plain)});
                return simdjson::SUCCESS;
            }
        }
        simdjson::ondemand::array array;
        if (auto error = json.get_array().get(array)) return error;
        for (auto element : array) {
            value item;
            if (auto error = element.get(item)) return error;
            if (auto error = check_value(item, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
    }

    error_code check_object(value& json, std::size_t depth) {
        simdjson::ondemand::object object;
        if (auto error = json.get_object().get(object)) return error;
        for (auto field : object) {
            std::string_view name;
            if (auto error = field.unescaped_key().get(name)) return error;
            value member;
            if (auto error = field.value().get(member)) return error;
            if (auto error = check_value(member, depth + 1)) return error;
        }
        return simdjson::SUCCESS;
    }

    error_code check_value(value& json, std::size_t depth) {
        if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
        json_type type;
        if (auto error = json.type().get(type)) return error;
        switch (type) {
            case json_type::array:
                return check_array(json, depth);
            case json_type::object:
                return check_object(json, depth);
            case json_type::number:
                return check_number(json);
            case json_type::string: {
                std::string_view string;
                return json.get_string().get(string);
            }
            case json_type::boolean: {
                bool flag;
                return json.get_bool().get(flag);
            }
            case json_type::null: {
                bool is_null = false;
                if (auto error = json.is_null().get(is_null)) return error;
                return is_null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
            }
        }
        return simdjson::INCORRECT_TYPE;
    }

    error_code check_document(simdjson::ondemand::document& document) {
        value root;
        if (auto error = document.get_value().get(root)) return error;
        if (auto error = check_value(root, 1)) return error;
        // Anything but white space after the value makes the text something other than one JSON text.
        const char* after = nullptr;
        if (document.current_location().get(after) == simdjson::SUCCESS) return simdjson::TRAILING_CONTENT;
        return simdjson::SUCCESS;
    }
};

// A body that is a single number, string or literal: read as the one element of an array, as the
// argument reader reads every value it takes on its own.
error_code check_scalar_text(simdjson::ondemand::parser& parser, std::string_view text) {
    const std::size_t start = json_text::skip_white_space(text, 0);
    std::size_t stop = text.size();
    while (stop > start && json_text::is_white_space(text[stop - 1])) --stop;
    const std::string_view token = text.substr(start, stop - start);
    if (json_text::value_end(token, 0) != token.size()) return simdjson::TRAILING_CONTENT;
    const simdjson::padded_string padded(json_text::as_array_element(token));
    simdjson::ondemand::document document;
    if (auto error = parser.iterate(padded).get(document)) return error;
    std::vector<ReadByteArray> none;
    return BodyCheck{std::string_view(padded.data(), padded.size()), none}.check_document(document);
}

error_code check_json_text(simdjson::ondemand::parser& parser, const BodyText& text,
                           std::vector<ReadByteArray>& byte_arrays) {
    simdjson::ondemand::document document;
    if (auto error = parser.iterate(text.padded()).get(document)) return error;
    bool scalar = false;
    if (auto error = document.is_scalar().get(scalar)) return error;
    if (scalar) return check_scalar_text(parser, text.view());
    // The document the type was looked at in: a second index of a large body would cost as much
    // as the first.
    return BodyCheck{text.view(), byte_arrays}.check_document(document);
}

}  // namespace

std::expected<JsonBody, std::string> read_json_body(BodyText text, JsonReader reader) {
    JsonBody body{std::move(text), std::move(reader), {}};
    // The caller's reader when it has one: the index of a large body then reuses the memory of the
    // one before, and the argument reader takes the same reader later.
    simdjson::ondemand::parser own_reader;
    simdjson::ondemand::parser& parser = body.reader ? *body.reader : own_reader;
    if (auto error = check_json_text(parser, body.text, body.byte_arrays)) {
        return std::unexpected(simdjson::error_message(error));
    }
    return body;
}

std::expected<JsonBody, std::string> read_json_body(std::string_view text, JsonReader reader) {
    return read_json_body(BodyText(text), std::move(reader));
}

}  // namespace pos::commands
