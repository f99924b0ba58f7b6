/*
 * Parses and serializes IPv4 and IPv6 hosts along the URL Standard's host rules, each parser
 * giving nullopt on any failure. parse_ipv4 splits on dots and reads each part with
 * parse_ipv4_number, which takes decimal, "0x" hex and leading-zero octal. parse_ipv6 walks the
 * text with one pointer, handling "::" and a dotted IPv4 tail. serialize_ipv6 writes lowercase hex
 * and puts "::" where compressed_piece_index finds the longest zero run.
 */
#include "support/ip_address.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pos::support {
namespace {

// Read as unsigned char, no byte can equal this.
constexpr int end_of_input = -1;

int digit_value(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    // Gives -1 for a non-digit and for a digit outside the radix, such as '8' in radix 8.
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        // An empty input gives one empty part; a trailing dot gives a trailing empty part, which
        // the callers test.
        parts.push_back(input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Any value above this cannot be part of an IPv4 address, so larger inputs need not be told apart:
// the value saturates here instead of overflowing on a long run of digits.
constexpr std::uint64_t too_large = std::uint64_t{1} << 33;

// The URL Standard's IPv4 number parser (validation errors are not reported).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part, as in "1..2", is not a number.
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    // "0x1F" reads as hex 31 and "010" as octal 8; "0" alone stays decimal, and "0x" alone leaves
    // no digits and gives 0.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : input) {
        const int digit = digit_value(c, radix);
        if (digit < 0) return std::nullopt;
        // The product cannot overflow: value is at most 2^33 and radix at most 16.
        value = std::min(value * radix + static_cast<unsigned>(digit), too_large);
    }
    return value;
}

// The index where "::" goes: the first longest run of zero pieces, if any run is longer than one.
std::optional<std::size_t> compressed_piece_index(const Ipv6Address& address) {
    std::optional<std::size_t> longest_index;
    // Starting at 1 keeps a lone zero piece uncompressed; only a strictly longer run replaces the
    // best, so ties keep the earlier one.
    std::size_t longest_size = 1;
    std::optional<std::size_t> found_index;
    std::size_t found_size = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] != 0) {
            if (found_size > longest_size) {
                longest_index = found_index;
                longest_size = found_size;
            }
            found_index.reset();
            found_size = 0;
        } else {
            if (!found_index) found_index = i;
            ++found_size;
        }
    }
    // A run that reaches the last piece is never closed in the loop, so it is weighed here.
    return found_size > longest_size ? found_index : longest_index;
}

}  // namespace

bool ends_in_a_number(std::string_view ascii_domain) {
    std::vector<std::string_view> parts = split_on_dots(ascii_domain);
    // One trailing dot is dropped, as in "1.2.3.4."; an empty domain gives false.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // Any all-decimal label counts, even "09", which fails as octal; other labels count only when
    // they parse, such as "0x10".
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_on_dots(input);
    // Only one trailing dot goes: "1.2.3.4.." keeps an empty part and fails.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;

    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // Every part but the last must fit one byte.
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills every byte the others left: 4 bytes alone, 1 byte after three others.
    const unsigned spare_bytes = 5 - static_cast<unsigned>(numbers.size());
    // The bound is at most 2^32, so a value saturated at 2^33 fails here.
    if (numbers.back() >= (std::uint64_t{1} << (8 * spare_bytes))) return std::nullopt;

    std::uint64_t ipv4 = numbers.back();
    // Example: "1.65536" has 3 spare bytes for 65536 and gives 0x01010000, that is 1.1.0.0.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    const auto c = [&]() -> int {
        return pointer < input.size() ? static_cast<unsigned char>(input[pointer]) : end_of_input;
    };
    const auto is_digit = [](int ch) { return ch >= '0' && ch <= '9'; };

    // A leading colon must open "::"; piece_index and compress both become 1.
    if (c() == ':') {
        if (pointer + 1 >= input.size() || input[pointer + 1] != ':') return std::nullopt;
        pointer += 2;
        compress = ++piece_index;
    }
    while (c() != end_of_input) {
        if (piece_index == 8) return std::nullopt;
        // A colon here is the second of "::", the first having been taken after the previous
        // piece; a second "::" fails.
        if (c() == ':') {
            if (compress) return std::nullopt;
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four digits a piece: in "12345" the fifth digit is neither ":", "." nor the end,
        // so it fails.
        while (length < 4 && c() != end_of_input && digit_value(static_cast<char>(c()), 16) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(digit_value(static_cast<char>(c()), 16));
            ++pointer;
            ++length;
        }
        if (c() == '.') {
            // A dotted IPv4 address takes the last two pieces.
            if (length == 0) return std::nullopt;
            // Rewinds over the digits just read so they are reread as decimal.
            pointer -= length;
            // The IPv4 tail needs two free pieces.
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (c() != end_of_input) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c() != '.' || numbers_seen >= 4) return std::nullopt;
                    ++pointer;
                }
                if (!is_digit(c())) return std::nullopt;
                while (is_digit(c())) {
                    const auto number = static_cast<unsigned>(c() - '0');
                    if (!ipv4_piece) ipv4_piece = number;
                    else if (*ipv4_piece == 0) return std::nullopt;  // no leading zeros
                    else ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                // Two numbers fill one piece: "1.2" gives 0x0102.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100U + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        // A colon must be followed by more text: "1:" fails, while "1::" goes on to the "::"
        // branch.
        if (c() == ':') {
            ++pointer;
            if (c() == end_of_input) return std::nullopt;
        } else if (c() != end_of_input) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // Move the pieces after "::" to the end; the zeros they leave are the compressed run.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string serialize_ipv6(const Ipv6Address& address) {
    std::string output;
    const auto compress = compressed_piece_index(address);
    bool ignore0 = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        // Zeros just after the "::" are skipped; the first nonzero piece ends the run.
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // At index 0 both colons are written; elsewhere the piece before already wrote one.
            output += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        output += fmt::format("{:x}", address[i]);
        // No colon after the last piece, so a run reaching the end serializes as, for example,
        // "1::".
        if (i != 7) output.push_back(':');
    }
    return output;
}

}  // namespace pos::support
