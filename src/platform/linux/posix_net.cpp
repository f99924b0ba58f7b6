#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/net.h"

namespace pos::platform {
namespace {

std::unexpected<OsError> last_error() { return std::unexpected(OsError::from_code(errno)); }

using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline` (none: for as long as it takes). The wait is taken in
// whole milliseconds rounded up, so that it never ends before the deadline has passed.
int wait_for(int fd, short events, std::optional<Clock::time_point> deadline) {
    int wait_ms = -1;
    if (deadline) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        wait_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(remaining.count(), 0, INT_MAX));
    }
    pollfd watch{.fd = fd, .events = events, .revents = 0};
    return ::poll(&watch, 1, wait_ms);
}

class PosixStreamSocket final : public StreamSocket {
public:
    explicit PosixStreamSocket(int fd) : fd_(fd) {}
    ~PosixStreamSocket() override { ::close(fd_); }
    PosixStreamSocket(const PosixStreamSocket&) = delete;
    PosixStreamSocket& operator=(const PosixStreamSocket&) = delete;

    std::expected<void, OsError> set_send_timeout(std::chrono::milliseconds timeout) override {
        const timeval limit{.tv_sec = static_cast<time_t>(timeout.count() / 1000),
                            .tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) return last_error();
        send_timeout_ = timeout;
        return {};
    }

    // A blocking send bounded by SO_SNDTIMEO alone hands back a partial count when its time runs
    // out after some bytes moved, and the caller's next send would wait the whole time-out again:
    // a printer that stalls would hold the caller several time-outs long. So the bytes go out in
    // non-blocking steps, and every wait between them counts against one deadline.
    std::expected<std::size_t, OsError> send(std::span<const std::uint8_t> bytes) override {
        std::optional<Clock::time_point> deadline;
        if (send_timeout_ > std::chrono::milliseconds::zero()) deadline = Clock::now() + send_timeout_;
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL: a peer that has gone away must fail this send, not kill the process.
            const ssize_t step =
                ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (step > 0) {
                sent += static_cast<std::size_t>(step);
                continue;
            }
            if (step == 0) break;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return last_error();
            if (auto writable = wait_until_writable(deadline); !writable)
                return std::unexpected(writable.error());
        }
        return sent;
    }

private:
    std::expected<void, OsError> wait_until_writable(std::optional<Clock::time_point> deadline) const {
        for (;;) {
            const int ready = wait_for(fd_, POLLOUT, deadline);
            if (ready > 0) return {};
            // Reported as the time-out it is, as the Windows socket layer does (WSAETIMEDOUT).
            if (ready == 0) return std::unexpected(OsError::from_code(ETIMEDOUT));
            // A signal cuts the wait short but leaves the deadline where it was.
            if (errno != EINTR) return last_error();
        }
    }

    int fd_;
    // What set_send_timeout set; zero: none.
    std::chrono::milliseconds send_timeout_{0};
};

struct NativeAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

NativeAddress to_native(const SocketAddress& address) {
    NativeAddress native;
    if (address.family == SocketAddress::Family::ipv4) {
        sockaddr_in in4{};
        in4.sin_family = AF_INET;
        in4.sin_port = htons(address.port);
        std::memcpy(&in4.sin_addr, address.bytes.data(), 4);
        std::memcpy(&native.storage, &in4, sizeof in4);
        native.length = sizeof in4;
    } else {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(address.port);
        in6.sin6_flowinfo = htonl(address.flow_info);
        in6.sin6_scope_id = address.scope_id;
        std::memcpy(&in6.sin6_addr, address.bytes.data(), 16);
        std::memcpy(&native.storage, &in6, sizeof in6);
        native.length = sizeof in6;
    }
    return native;
}

SocketAddress from_native(const sockaddr_in& in4, std::uint16_t port) {
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &in4.sin_addr, 4);
    return SocketAddress::ipv4(octets, port);
}

SocketAddress from_native(const sockaddr_in6& in6, std::uint16_t port) {
    std::array<std::uint8_t, 16> octets;
    std::memcpy(octets.data(), &in6.sin6_addr, 16);
    SocketAddress address = SocketAddress::ipv6(octets, port, in6.sin6_scope_id);
    address.flow_info = ntohl(in6.sin6_flowinfo);
    return address;
}

std::expected<void, OsError> set_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
    return {};
}

// Waits for a connect in progress. A failed connect reports the socket writable as well, so the
// socket's pending error decides, never readiness alone.
std::expected<void, OsError> wait_until_connected(int fd, std::chrono::nanoseconds timeout) {
    const auto deadline = Clock::now() + std::chrono::ceil<Clock::duration>(timeout);
    for (;;) {
        const int ready = wait_for(fd, POLLOUT, deadline);
        if (ready > 0) break;
        if (ready == 0) return std::unexpected(OsError::fixed(kConnectionTimedOut));
        // A signal cuts the wait short but leaves the deadline where it was.
        if (errno != EINTR) return last_error();
    }
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return last_error();
    if (pending != 0) return std::unexpected(OsError::from_code(pending));
    return {};
}

class PosixNet final : public Net {
public:
    std::expected<std::vector<SocketAddress>, OsError> resolve(std::string_view host,
                                                               std::uint16_t port) override {
        const std::string name(host);
        // A C string would silently end at the NUL and resolve some other name.
        if (name.find('\0') != std::string::npos) return std::unexpected(OsError::fixed(kUnexpectedNulByte));

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); status != 0) {
            if (status == EAI_SYSTEM) return last_error();
            return std::unexpected(OsError::from_resolver(status));
        }
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);

        std::vector<SocketAddress> addresses;
        for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
                sockaddr_in in4;
                std::memcpy(&in4, entry->ai_addr, sizeof in4);
                addresses.push_back(from_native(in4, port));
            } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
                sockaddr_in6 in6;
                std::memcpy(&in6, entry->ai_addr, sizeof in6);
                addresses.push_back(from_native(in6, port));
            }
        }
        return addresses;
    }

    std::expected<std::unique_ptr<StreamSocket>, OsError> connect(const SocketAddress& address,
                                                                  std::chrono::nanoseconds timeout) override {
        const int domain = address.family == SocketAddress::Family::ipv4 ? AF_INET : AF_INET6;
        const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
        if (fd < 0) return last_error();
        auto socket = std::make_unique<PosixStreamSocket>(fd);

        const NativeAddress native = to_native(address);
        const int connect_error = ::connect(fd, native.get(), native.length) == 0 ? 0 : errno;
        // Blocking again whatever connect said: the sends rely on the send time-out, not on polling.
        if (auto blocking = set_blocking(fd); !blocking) return std::unexpected(blocking.error());
        if (connect_error == EINPROGRESS) {
            if (auto connected = wait_until_connected(fd, timeout); !connected) {
                return std::unexpected(connected.error());
            }
        } else if (connect_error != 0) {
            return std::unexpected(OsError::from_code(connect_error));
        }
        return socket;
    }
};

}  // namespace

Net& system_net() {
    // Stateless: one shared instance is as good as a fresh one per call.
    static PosixNet net;
    return net;
}

}  // namespace pos::platform
