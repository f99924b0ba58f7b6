#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pos::commands {

// How a JSON value is named inside the reason of an argument error ("invalid type: {}, expected
// {}"). These texts reach the page and the store's scripts match on them.

inline constexpr std::string_view kNullDescription = "null";
inline constexpr std::string_view kSequenceDescription = "sequence";
inline constexpr std::string_view kMapDescription = "map";

std::string describe_boolean(bool value);
std::string describe_integer(std::int64_t value);
std::string describe_integer(std::uint64_t value);

// The shortest text that reads back as the same double; a whole number written without an
// exponent gets ".0", so that it cannot be mistaken for an integer.
std::string describe_floating_point(double value);

// The text in double quotes, with quote, backslash, NUL, tab, CR and LF escaped by a backslash and
// every character that is not printable or that extends a grapheme written as \u{hex}.
//
// Not printable: the general categories Cc, Cf, Cs, Co and Cn, the separators Zl and Zp, and every
// space separator (Zs) except U+0020. Ill-formed UTF-8 stands as U+FFFD.
std::string describe_string(std::string_view text);

}  // namespace pos::commands
