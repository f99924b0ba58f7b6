#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pos::support {

// An IPv6 address as the URL Standard holds it: eight 16-bit pieces, most significant first.
using Ipv6Address = std::array<std::uint16_t, 8>;

// The URL Standard's "ends in a number checker" on an ASCII domain: whether its last label (a
// trailing empty label aside) is all digits or "0x"/"0X" followed by hex digits, in which case the
// host must be an IPv4 address or nothing.
bool ends_in_a_number(std::string_view ascii_domain);

// The URL Standard's IPv4 parser: up to four dot-separated numbers, each decimal, octal (leading
// "0") or hexadecimal ("0x"), the last one filling the remaining bytes. Nothing on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

// The URL Standard's IPv6 parser (the text between the brackets), with "::" compression and a
// dotted IPv4 tail. Nothing on failure.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

// The URL Standard's serialisations: dotted decimal; lowercase hex pieces with the first longest
// run of two or more zero pieces compressed to "::" (no brackets).
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace pos::support
