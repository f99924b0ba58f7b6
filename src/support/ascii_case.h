#pragma once

#include <string>
#include <string_view>

namespace pos::support {

// Case folding of the ASCII letters A-Z alone, the same in every locale. What is compared this way
// (media types, header names, schemes, hosts, queue names) is case-insensitive by its own rules,
// which know nothing of the user's locale; every other byte stays as it is.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_ascii_lower(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

}  // namespace pos::support
