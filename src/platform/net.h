#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/os_error.h"

namespace pos::platform {

// One IPv4 or IPv6 socket address, independent of any system's address structures.
struct SocketAddress {
    enum class Family : std::uint8_t { ipv4, ipv6 };

    Family family = Family::ipv4;
    // Network order; an IPv4 address uses the first four bytes, the rest stay zero.
    std::array<std::uint8_t, 16> bytes{};
    std::uint16_t port = 0;
    std::uint32_t scope_id = 0;  // IPv6 zone index; 0 for none
    std::uint32_t flow_info = 0;

    static SocketAddress ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port) {
        SocketAddress address{.family = Family::ipv4, .port = port};
        std::copy(octets.begin(), octets.end(), address.bytes.begin());
        return address;
    }
    static SocketAddress ipv6(std::array<std::uint8_t, 16> octets, std::uint16_t port,
                              std::uint32_t scope_id = 0) {
        return {.family = Family::ipv6, .bytes = octets, .port = port, .scope_id = scope_id};
    }

    bool operator==(const SocketAddress&) const = default;
};

// A connected, blocking TCP stream socket. It is closed when the object goes: no shutdown, no
// lingering, nothing read first.
class StreamSocket {
public:
    virtual ~StreamSocket() = default;

    // Bounds how long one send may stay blocked.
    virtual std::expected<void, OsError> set_send_timeout(std::chrono::milliseconds timeout) = 0;

    // One send of the bytes; it answers with how many went out (all of them, unless the system
    // takes fewer without an error). The send time-out bounds the whole call, however many bytes
    // move meanwhile: a call still blocked when it runs out fails with the system's time-out error,
    // and the bytes that went out until then stay sent. A peer that has gone away is a failed
    // send, never a signal to the process.
    virtual std::expected<std::size_t, OsError> send(std::span<const std::uint8_t> bytes) = 0;

protected:
    StreamSocket() = default;
    StreamSocket(const StreamSocket&) = default;
    StreamSocket& operator=(const StreamSocket&) = default;
};

// The blocking TCP client side of the system's socket layer. Every socket it makes is
// close-on-exec, so a child process never holds a printer connection open.
class Net {
public:
    virtual ~Net() = default;

    // The IPv4 and IPv6 stream addresses of a host name or numeric address, in the resolver's
    // order, each with the port set. `host` holds no NUL character.
    virtual std::expected<std::vector<SocketAddress>, OsError> resolve(std::string_view host,
                                                                       std::uint16_t port) = 0;

    // A socket of the address's family, connected within `timeout`; "connection timed out" when
    // the peer has not answered by then. A socket made for a failed attempt is closed again.
    virtual std::expected<std::unique_ptr<StreamSocket>, OsError> connect(
        const SocketAddress& address, std::chrono::nanoseconds timeout) = 0;

protected:
    Net() = default;
    Net(const Net&) = default;
    Net& operator=(const Net&) = default;
};

// The system's own socket layer. It keeps no state between calls.
Net& system_net();

}  // namespace pos::platform
