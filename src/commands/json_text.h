#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pos::commands::json_text {

// Finding one's way through a JSON text by its punctuation alone: where a value starts and ends,
// without reading what it holds. The argument reader walks a body with these and hands only the
// values it needs to the JSON reader, so a body is never indexed whole: a large `data` array would
// otherwise cost several times its own size in index.
//
// Positions are offsets into `text`; nothing outside it is ever read. `npos` means that the text
// ends before what was looked for, or is not JSON there.

inline constexpr std::size_t npos = std::string_view::npos;

inline bool is_white_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The first position at or after `at` that is not JSON white space (text.size() at the end).
inline std::size_t skip_white_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_white_space(text[at])) ++at;
    return at;
}

// One past the closing quote of the string whose opening quote is at `at`.
std::size_t string_end(std::string_view text, std::size_t at);

// One past the number or literal that starts at `at`: the first white space, comma, bracket, brace
// or quote after it, or the end of the text. Whether the token is a well-formed number or literal
// is for the JSON reader to say.
std::size_t scalar_end(std::string_view text, std::size_t at);

// One past the value that starts at `at`: a string, a number or literal, or an array or object up
// to its matching closer (strings inside are skipped whole, and each closer must match its opener).
std::size_t value_end(std::string_view text, std::size_t at);

// `token`, a number, literal or string, as the one element of an array. The JSON reader reads a
// value at the top of a text by other rules than one inside it (a long number is refused there, a
// second string after the first goes unnoticed); the body's check and the argument reader both read
// a value that stands alone this way, so that they read it alike.
std::string as_array_element(std::string_view token);

}  // namespace pos::commands::json_text
