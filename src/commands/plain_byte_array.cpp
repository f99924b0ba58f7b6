/*
 * Scans a JSON array of plain byte literals in one forward pass over its characters, without a
 * JSON reader. Each element is read digit by digit, and then white space and either a comma or the
 * closing bracket must follow. Any other character ends the scan with nothing.
 */
#include "commands/plain_byte_array.h"

namespace pos::commands {
namespace {

bool is_json_white_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Payload> scan_plain_byte_array(std::string_view text, std::size_t reserve) {
    const char* at = text.data();
    const char* const end = at + text.size();
    auto skip_white_space = [&] {
        while (at != end && is_json_white_space(*at)) ++at;
    };

    if (at == end || *at != '[') return std::nullopt;
    ++at;
    Payload bytes;
    bytes.reserve(reserve);
    skip_white_space();
    // An array with only white space inside, such as "[ ]", ends here as an empty result.
    if (at != end && *at == ']') return bytes;
    while (true) {
        if (at == end || !is_digit(*at)) return std::nullopt;
        unsigned byte = static_cast<unsigned>(*at++ - '0');
        // A leading 0 takes no more digits, so "07" stops after the 0 and the check below refuses
        // the 7. Otherwise up to three digits are read: "256" reaches 256 and is refused.
        if (byte != 0) {
            for (int more = 0; more < 2 && at != end && is_digit(*at); ++more) {
                byte = byte * 10 + static_cast<unsigned>(*at++ - '0');
            }
        }
        // A fourth digit or a digit after a leading zero is not a plain byte.
        if ((at != end && is_digit(*at)) || byte > 255) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(byte));

        skip_white_space();
        if (at == end) return std::nullopt;
        if (*at == ']') return bytes;
        // A comma must be followed by another element, so "[1,]" fails at the digit test on the
        // next round.
        if (*at != ',') return std::nullopt;
        ++at;
        skip_white_space();
    }
}

}  // namespace pos::commands
