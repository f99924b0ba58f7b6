#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pos::support {

// Removes leading and trailing characters with the Unicode White_Space property; inner characters
// (white space included) stay. Ill-formed UTF-8 at either end is not white space and stops it.
std::string_view trim_white_space(std::string_view text);

// Decodes bytes as UTF-8, replacing each maximal ill-formed subpart with one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);
std::string decode_utf8_lossy(std::span<const std::byte> bytes);

}  // namespace pos::support
