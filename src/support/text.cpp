/*
 * Works on UTF-8 through ICU's decoding macros. Trimming steps forward from the front and backward
 * from the back, one code point at a time, while the White_Space property holds. Lossy decoding
 * copies each well-formed sequence's own bytes and writes U+FFFD for each ill-formed part.
 */
#include "support/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace pos::support {
namespace {

// The ICU macros give a negative value for an ill-formed sequence, which this rejects, so trimming
// stops there.
bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());

    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (!is_white_space(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        // Using begin as the lower limit keeps the backward step out of the trimmed front. Text
        // that is all white space never reaches this loop, since begin already equals length.
        U8_PREV(s, begin, previous, c);
        if (!is_white_space(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string decode_utf8_lossy(std::string_view bytes) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::string out;
    out.reserve(bytes.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        // ICU's macro substitutes maximal subparts, as the Unicode standard recommends.
        U8_NEXT_OR_FFFD(s, i, length, c);
        // A U+FFFD already in the input also lands here and comes out as the same three bytes.
        if (c == 0xFFFD) {
            out.append("\xEF\xBF\xBD");
        } else {
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

std::string decode_utf8_lossy(std::span<const std::byte> bytes) {
    return decode_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace pos::support
