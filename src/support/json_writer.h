#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pos::support {

// Compact JSON text (no white space between tokens), appended to `out`.
//
// Text is taken as UTF-8; each ill-formed sequence is written as U+FFFD so that the result is
// always valid JSON. U+2028 and U+2029 are escaped as well, since the text may be evaluated as
// script source, where older engines end a string literal at them.

inline constexpr std::string_view kJsonNull = "null";

void write_json_string(std::string& out, std::string_view text);
void write_json_string_array(std::string& out, std::span<const std::string> items);

std::string json_string(std::string_view text);
std::string json_string_array(std::span<const std::string> items);

}  // namespace pos::support
