#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace pos::support {

// Calls `visit(code_point, written)` for each code point of UTF-8 text, in order, with the bytes it
// was written as. Each maximal ill-formed subsequence comes as one U+FFFD, written as that
// character's own UTF-8 bytes, so that whatever is built from the pieces is well-formed.
template <class Visit>
void for_each_code_point(std::string_view text, Visit&& visit) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            visit(UChar32{0xFFFD}, kReplacement);
        } else {
            visit(c, text.substr(start, i - start));
        }
    }
}

}  // namespace pos::support
