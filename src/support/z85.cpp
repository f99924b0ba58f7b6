/*
 * Converts between bytes and Z85 text with one 85-character alphabet and a reverse table built
 * from it at compile time, so both directions and the character test agree on every digit.
 * Encoding refuses a byte count not divisible by 4, and decoding refuses a text length not
 * divisible by 5. An empty input gives an empty result.
 */
#include "support/z85.h"

#include <array>

namespace pos::support {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

constexpr int kNotInAlphabet = -1;

// Bytes that are not in the alphabet keep kNotInAlphabet, which decoding and is_z85_character test
// for.
constexpr std::array<int, 256> make_digit_values() {
    std::array<int, 256> values{};
    values.fill(kNotInAlphabet);
    for (std::size_t digit = 0; digit < kAlphabet.size(); ++digit) {
        values[static_cast<unsigned char>(kAlphabet[digit])] = static_cast<int>(digit);
    }
    return values;
}

constexpr std::array<int, 256> kDigitValues = make_digit_values();

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) return std::nullopt;
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                              (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        std::array<char, 5> group;
        // Fills the group from its last character backwards, so the most significant base-85 digit
        // comes first. The bytes 00 00 00 01 give "00001", and 00 00 00 55 (85) give "00010".
        for (std::size_t i = group.size(); i-- > 0;) {
            group[i] = kAlphabet[value % 85];
            value /= 85;
        }
        text.append(group.data(), group.size());
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 5 * 4);
    for (std::size_t at = 0; at < text.size(); at += 5) {
        // Sixty-four bits hold any five digits, up to 85^5 - 1 = 4437053124, which is more than
        // 0xFFFFFFFF. "#####" (digit 84 five times) reaches that value and is refused below.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 5; ++i) {
            // The unsigned char cast keeps a character above 0x7F from giving a negative index.
            const int digit = kDigitValues[static_cast<unsigned char>(text[at + i])];
            if (digit == kNotInAlphabet) return std::nullopt;
            value = value * 85 + static_cast<std::uint64_t>(digit);
        }
        if (value > 0xFFFFFFFFu) return std::nullopt;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return bytes;
}

bool is_z85_character(char c) { return kDigitValues[static_cast<unsigned char>(c)] != kNotInAlphabet; }

}  // namespace pos::support
