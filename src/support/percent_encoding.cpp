/*
 * Keeps the URL Standard's percent-encode sets as bits in a compile-time table indexed by ASCII
 * byte, and treats every byte at or above 0x80 as encoded. The encoder tests each byte against the
 * chosen set and writes "%XX" with uppercase hex. The decoder turns each valid "%XX" triple back
 * into its byte.
 */
#include "support/percent_encoding.h"

#include <array>
#include <cstdint>

namespace pos::support {
namespace {

// Each set is the single bit at its enumerator's value, so all seven fit in one byte.
constexpr std::uint8_t bit(PercentEncodeSet set) { return std::uint8_t(1U << static_cast<unsigned>(set)); }

// For each printable ASCII byte, the sets that hold it; built once at compile time so the parser's
// per-byte test is a table look-up.
constexpr std::array<std::uint8_t, 128> ascii_membership() {
    std::array<std::uint8_t, 128> table{};
    const auto add = [&table](std::string_view bytes, std::uint8_t sets) {
        for (const char c : bytes) table[static_cast<unsigned char>(c)] |= sets;
    };
    using enum PercentEncodeSet;
    // C0 controls and DEL belong to every set.
    for (unsigned c = 0; c < 0x20; ++c) table[c] = 0xFF;
    table[0x7F] = 0xFF;

    const std::uint8_t from_component = bit(component);
    const std::uint8_t from_userinfo = from_component | bit(userinfo);
    const std::uint8_t from_path = from_userinfo | bit(path);
    // Each mask adds one set to the mask before it. A byte added with from_path, such as '?',
    // therefore lands in path, userinfo and component alike.
    const std::uint8_t from_query = from_path | bit(query) | bit(special_query);

    add(" \"<>", from_query | bit(fragment));
    add("#", from_query);
    add("'", bit(special_query));
    add("`", from_path | bit(fragment));
    add("?{}", from_path);
    add("/:;=@[\\]^|", from_userinfo);
    add("$%&+,", from_component);
    return table;
}

constexpr auto membership = ascii_membership();

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
    if (byte >= 0x80) return true;
    return (membership[byte] & bit(set)) != 0;
}

void append_percent_encoded(std::string& output, std::string_view input, PercentEncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        if (!in_percent_encode_set(byte, set)) {
            output.push_back(c);
            continue;
        }
        output.push_back('%');
        // Writes the high nibble, then the low one: byte 0xE9 gives "%E9".
        output.push_back(digits[byte >> 4]);
        output.push_back(digits[byte & 0x0F]);
    }
}

std::string utf8_percent_encode(std::string_view input, PercentEncodeSet set) {
    std::string output;
    output.reserve(input.size());
    append_percent_encoded(output, input, set);
    return output;
}

std::string percent_decode(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A "%" needs two more bytes after it. A "%4" at the very end and a "%4g" are copied
        // unchanged, while "%41" becomes "A".
        if (input[i] == '%' && i + 2 < input.size()) {
            const int high = hex_value(input[i + 1]);
            const int low = hex_value(input[i + 2]);
            if (high >= 0 && low >= 0) {
                output.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        output.push_back(input[i]);
    }
    return output;
}

}  // namespace pos::support
