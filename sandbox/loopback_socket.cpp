/*
 * Turns a loopback address text and a port into a socket address, choosing IPv6 when the text
 * contains a colon and IPv4 otherwise. bind_loopback and connect_loopback both use it, the first
 * with port 0, the second with a given port. System call failures throw system_error, and text
 * that inet_pton rejects throws invalid_argument.
 */
#include "sandbox/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace pos::sandbox {
namespace {

struct LoopbackAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // Only the IPv6 branch changes it, together with the length.
    int family = AF_INET;

    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

LoopbackAddress loopback_address(const std::string& address, std::uint16_t port) {
    LoopbackAddress out;
    if (address.find(':') != std::string::npos) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        if (inet_pton(AF_INET6, address.c_str(), &in6.sin6_addr) != 1) throw std::invalid_argument(address);
        std::memcpy(&out.storage, &in6, sizeof in6);
        out.length = sizeof in6;
        out.family = AF_INET6;
    } else {
        sockaddr_in in4{};
        in4.sin_family = AF_INET;
        in4.sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &in4.sin_addr) != 1) throw std::invalid_argument(address);
        std::memcpy(&out.storage, &in4, sizeof in4);
        out.length = sizeof in4;
    }
    return out;
}

}  // namespace

void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

BoundSocket bind_loopback(const std::string& address) {
    // Port 0 lets the kernel choose a free port, which getsockname then reads back and converts
    // from network byte order.
    LoopbackAddress where = loopback_address(address, 0);
    BoundSocket bound{UniqueFd(::socket(where.family, SOCK_STREAM | SOCK_CLOEXEC, 0)), 0};
    if (bound.fd.get() < 0) throw_errno("socket");
    if (::bind(bound.fd.get(), where.get(), where.length) != 0) throw_errno("bind");
    if (::getsockname(bound.fd.get(), where.get(), &where.length) != 0) throw_errno("getsockname");
    bound.port = ntohs(where.family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(where.get())->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(where.get())->sin_port);
    return bound;
}

UniqueFd connect_loopback(const std::string& address, std::uint16_t port) {
    LoopbackAddress where = loopback_address(address, port);
    UniqueFd fd(::socket(where.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) throw_errno("socket");
    if (::connect(fd.get(), where.get(), where.length) != 0) throw_errno("connect");
    return fd;
}

}  // namespace pos::sandbox
