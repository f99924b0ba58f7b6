/*
 * Decides whether a printer's "host:port" text already names a numeric IPv4 or bracketed IPv6
 * socket address, and otherwise hands its host part to the resolver. A Reader cursor walks the
 * text. Each reading step either runs under attempt() or puts the cursor back itself, so the IPv6
 * group reader can try a dotted IPv4 form first and then fall back to a hex group over the same
 * characters. A numeric reading counts only if it takes up the whole text.
 */
#include "commands/printer_address.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>

#include "support/ascii_case.h"

namespace pos::commands {
namespace {

using platform::OsError;
using platform::SocketAddress;

// Looks the lower-cased character up among the first `radix` characters of 0-9a-f. Radix 10
// refuses 'a', radix 16 takes 'A' and 'a' alike, and -1 means the character is not a digit of that
// radix.
int digit_value(char c, unsigned radix) {
    const auto at = std::string_view("0123456789abcdef").substr(0, radix).find(support::ascii_lower(c));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A cursor over the text. Every step that fails leaves the cursor where the step began, so the
// caller can try another reading of the same characters.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }

    bool take(char c) {
        if (pos_ == text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // 1 to max_digits digits of the radix, worth at most `max`.
    std::optional<std::uint32_t> number(unsigned radix, std::size_t max_digits, bool allow_leading_zero,
                                        std::uint32_t max) {
        const std::size_t start = pos_;
        std::uint64_t value = 0;
        std::size_t digits = 0;
        while (digits < max_digits && pos_ < text_.size()) {
            const int digit = digit_value(text_[pos_], radix);
            if (digit < 0) break;
            value = value * radix + static_cast<unsigned>(digit);
            // The loop stops as soon as the value passes `max`, which keeps the 64-bit value from
            // overflowing even with an unbounded digit count. The whole number is then refused
            // rather than cut short: with max 255, "256" fails instead of giving 25.
            if (value > max) break;
            ++pos_;
            ++digits;
        }
        // A single "0" is always allowed, while "01" is two digits starting with zero.
        const bool leading_zero = digits > 1 && text_[start] == '0';
        if (digits == 0 || value > max || (leading_zero && !allow_leading_zero)) {
            pos_ = start;
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }

    // Runs a step that returns something testable; on failure the cursor goes back.
    template <class Step>
    auto attempt(Step step) -> decltype(step()) {
        const std::size_t start = pos_;
        auto result = step();
        if (!result) pos_ = start;
        return result;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<std::array<std::uint8_t, 4>> read_ipv4(Reader& in) {
    return in.attempt([&]() -> std::optional<std::array<std::uint8_t, 4>> {
        std::array<std::uint8_t, 4> octets{};
        for (std::size_t i = 0; i < octets.size(); ++i) {
            if (i > 0 && !in.take('.')) return std::nullopt;
            const auto octet = in.number(10, 3, false, 255);
            if (!octet) return std::nullopt;
            octets[i] = static_cast<std::uint8_t>(*octet);
        }
        return octets;
    });
}

std::optional<std::uint16_t> read_port(Reader& in) {
    // Any number of digits and any leading zeros are accepted as long as the value is at most
    // 65535, so "09100" reads as 9100.
    const auto port = in.number(10, std::numeric_limits<std::size_t>::max(), true, 65535);
    if (!port) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

// count is how many groups were filled from the front of the span, and ends_in_ipv4 tells whether
// the last two of them came from a dotted address.
struct Groups {
    std::size_t count = 0;
    bool ends_in_ipv4 = false;
};

// Up to groups.size() colon-separated 16-bit groups; the last two may be written as a dotted IPv4
// address.
Groups read_groups(Reader& in, std::span<std::uint16_t> groups) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The dotted form fills two groups, so it is not tried for the last slot. Every group
        // after the first needs one colon before it, and a failed try leaves that colon unread, so
        // a "::" stays in place for read_ipv6.
        if (i + 1 < groups.size()) {
            const auto ipv4 =
                in.attempt([&] { return (i == 0 || in.take(':')) ? read_ipv4(in) : std::nullopt; });
            if (ipv4) {
                groups[i] = static_cast<std::uint16_t>((*ipv4)[0] << 8 | (*ipv4)[1]);
                groups[i + 1] = static_cast<std::uint16_t>((*ipv4)[2] << 8 | (*ipv4)[3]);
                return {i + 2, true};
            }
        }
        const auto group = in.attempt([&]() -> std::optional<std::uint32_t> {
            if (i > 0 && !in.take(':')) return std::nullopt;
            return in.number(16, 4, true, 0xFFFF);
        });
        if (!group) return {i, false};
        groups[i] = static_cast<std::uint16_t>(*group);
    }
    return {groups.size(), false};
}

std::optional<std::array<std::uint8_t, 16>> read_ipv6(Reader& in) {
    return in.attempt([&]() -> std::optional<std::array<std::uint8_t, 16>> {
        std::array<std::uint16_t, 8> groups{};
        const Groups head = read_groups(in, groups);
        if (head.count < groups.size()) {
            // An embedded IPv4 address only ever ends an address; "::" must follow a shorter head.
            if (head.ends_in_ipv4 || !in.take(':') || !in.take(':')) return std::nullopt;
            // "::" stands for at least one zero group.
            std::array<std::uint16_t, 7> tail{};
            // The tail has room for the slots the head left, minus one. With "fe80::1" the head is
            // [fe80] and the tail room is six, so the one tail group 1 lands in the last slot and
            // the six groups between stay zero. A head of seven leaves no room, and "::" then
            // stands for the final group.
            const Groups rest = read_groups(in, std::span(tail).first(groups.size() - head.count - 1));
            std::copy_n(tail.begin(), rest.count, groups.end() - static_cast<std::ptrdiff_t>(rest.count));
        }
        std::array<std::uint8_t, 16> bytes{};
        // Each 16-bit group becomes two bytes, high byte first.
        for (std::size_t i = 0; i < groups.size(); ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
        }
        return bytes;
    });
}

std::optional<SocketAddress> read_ipv4_socket_address(std::string_view text) {
    Reader in(text);
    const auto octets = read_ipv4(in);
    if (!octets || !in.take(':')) return std::nullopt;
    const auto port = read_port(in);
    if (!port || !in.at_end()) return std::nullopt;
    return SocketAddress::ipv4(*octets, *port);
}

std::optional<SocketAddress> read_ipv6_socket_address(std::string_view text) {
    Reader in(text);
    if (!in.take('[')) return std::nullopt;
    const auto octets = read_ipv6(in);
    if (!octets) return std::nullopt;
    std::uint32_t zone = 0;
    // An optional decimal zone index may follow inside the brackets, up to the largest 32-bit
    // value; without it the zone is 0.
    if (in.take('%')) {
        const auto index = in.number(10, std::numeric_limits<std::size_t>::max(), true,
                                     std::numeric_limits<std::uint32_t>::max());
        if (!index) return std::nullopt;
        zone = *index;
    }
    if (!in.take(']') || !in.take(':')) return std::nullopt;
    const auto port = read_port(in);
    if (!port || !in.at_end()) return std::nullopt;
    return SocketAddress::ipv6(*octets, *port, zone);
}

}  // namespace

std::string printer_address_text(std::string_view host, std::uint16_t port) {
    return fmt::format("{}:{}", host, port);
}

std::optional<SocketAddress> parse_numeric_socket_address(std::string_view text) {
    // An IPv4 reading never starts with '[', so at most one of the two readings can match.
    if (auto address = read_ipv4_socket_address(text)) return address;
    return read_ipv6_socket_address(text);
}

std::expected<std::vector<SocketAddress>, OsError> resolve_printer_address(platform::Net& net,
                                                                           std::string_view address_text,
                                                                           std::uint16_t port) {
    if (auto numeric = parse_numeric_socket_address(address_text)) return std::vector{*numeric};
    // The text ends in ":{port}" with the port given, so the part after the last colon is that
    // port and the part before it is the host, brackets and inner colons included.
    const std::string_view host_part = address_text.substr(0, address_text.rfind(':'));
    if (host_part.find('\0') != std::string_view::npos) {
        return std::unexpected(OsError::fixed(platform::kUnexpectedNulByte));
    }
    // For "printer.local:9100" the resolver gets "printer.local". A bare IPv6 host gives
    // "fe80::1:9100", which has no brackets and is not numeric, so "fe80::1" goes to the resolver.
    return net.resolve(host_part, port);
}

}  // namespace pos::commands
