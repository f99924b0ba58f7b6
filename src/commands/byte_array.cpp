/*
 * Parses a JSON array of byte values by scanning its text directly. Plain integers from 0 to 255
 * are decoded inline. Any other element goes to the caller's reader and is then skipped with
 * json_text::value_end. Bytes collect in a PayloadBuilder sized by reserve, and finish() returns
 * them at the closing bracket. Structural errors return the caller's malformed text.
 */
#include "commands/byte_array.h"

#include "commands/json_text.h"

namespace pos::commands {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What may follow a plain element.
bool ends_element(char c) { return c == ',' || c == ']' || json_text::is_white_space(c); }

// Where no element can start.
bool is_punctuation(char c) { return c == ',' || c == ']' || c == '}' || c == ':'; }

}  // namespace

std::expected<Payload, std::string> read_byte_array(std::string_view text, std::size_t reserve,
                                                    const ReadOtherElement& read_other,
                                                    std::string_view malformed) {
    using json_text::skip_white_space;
    auto broken = [&] { return std::unexpected(std::string(malformed)); };
    const std::size_t size = text.size();
    // Whitespace before the "[" is not accepted.
    if (size == 0 || text[0] != '[') return broken();

    PayloadBuilder bytes(reserve);
    std::size_t at = skip_white_space(text, 1);
    // An empty array such as "[ ]" returns an empty payload.
    if (at < size && text[at] == ']') return std::move(bytes).finish();
    for (;;) {
        // A missing element, as in "[,1]" or "[1,]", is malformed.
        if (at >= size || is_punctuation(text[at])) return broken();

        std::size_t end = at;
        unsigned value = 0;
        bool plain = false;
        if (is_digit(text[at])) {
            value = static_cast<unsigned>(text[end++] - '0');
            // A leading zero is read alone, so in "07" the next character is a digit, the element
            // is not plain, and read_other gets it.
            if (value != 0) {
                // At most three digits are read. For "1000", value stops at 100, the next
                // character is the digit 0, and the element is not plain. For "256", value exceeds
                // 255.
                for (int more = 0; more < 2 && end < size && is_digit(text[end]); ++more) {
                    value = value * 10 + static_cast<unsigned>(text[end++] - '0');
                }
            }
            // A fourth digit, a digit after a leading zero, a sign or a fraction: not plain.
            plain = value <= 255 && (end == size || ends_element(text[end]));
        }
        if (plain) {
            bytes.add(static_cast<std::uint8_t>(value));
        } else {
            // read_other gets the element's offset, and its error is returned unchanged. value_end
            // then finds where that element stops.
            auto byte = read_other(at);
            if (!byte) return std::unexpected(std::move(byte.error()));
            bytes.add(*byte);
            end = json_text::value_end(text, at);
            if (end == json_text::npos) return broken();
        }

        at = skip_white_space(text, end);
        // Text that ends before "]" is malformed.
        if (at >= size) return broken();
        if (text[at] == ']') return std::move(bytes).finish();
        if (text[at] != ',') return broken();
        at = skip_white_space(text, at + 1);
    }
}

}  // namespace pos::commands
