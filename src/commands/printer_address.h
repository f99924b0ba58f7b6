#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"
#include "platform/os_error.h"

namespace pos::commands {

// "{host}:{port}": what every resolution, connect and send message quotes. A bare IPv6 host
// stays without brackets (fe80::1:9100).
std::string printer_address_text(std::string_view host, std::uint16_t port);

// The address that a socket-address text names without any lookup: "a.b.c.d:port" with four
// numbers 0-255 written without leading zeros, or "[ipv6]:port" and "[ipv6%zone]:port" with a
// decimal zone index. Anything else (an IPv4 address with leading zeros included) is a name.
std::optional<platform::SocketAddress> parse_numeric_socket_address(std::string_view text);

// The addresses to try for an address text built from `port`: the numeric address itself, or what
// the resolver gives for the part before the text's last colon. A NUL in that part fails without
// asking the resolver.
std::expected<std::vector<platform::SocketAddress>, platform::OsError> resolve_printer_address(
    platform::Net& net, std::string_view address_text, std::uint16_t port);

}  // namespace pos::commands
