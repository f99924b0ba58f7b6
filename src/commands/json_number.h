#pragma once

#include <simdjson.h>

#include <cstdint>
#include <expected>
#include <variant>

namespace pos::commands {

// A JSON number as this program reads it: an integer written within 64 bits stays that integer;
// every other number (a fraction, an exponent, an integer beyond 64 bits) is the nearest double.
// A number beyond the range of a double (1e400) has no such value: the JSON reader refuses it.
using JsonNumber = std::variant<std::int64_t, std::uint64_t, double>;

// `Json` is a value or a document of the JSON reader that holds a number.
template <class Json>
std::expected<JsonNumber, simdjson::error_code> read_json_number(Json& number) {
    using simdjson::ondemand::number_type;
    number_type type;
    if (auto error = number.get_number_type().get(type)) return std::unexpected(error);
    if (type == number_type::signed_integer) {
        std::int64_t signed_value;
        if (!number.get_int64().get(signed_value)) return signed_value;
    } else if (type == number_type::unsigned_integer) {
        std::uint64_t unsigned_value;
        if (!number.get_uint64().get(unsigned_value)) return unsigned_value;
    }
    double floating_value;
    if (auto error = number.get_double().get(floating_value)) return std::unexpected(error);
    return floating_value;
}

}  // namespace pos::commands
