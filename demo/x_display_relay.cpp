/*
 * Relays an X display reached over TCP through a helper process forked before the sandbox. start()
 * creates a seqpacket socket pair and forks. The helper blocks on its end until
 * listen_in_sandbox(), run inside the sandbox, sends it a listening socket as SCM_RIGHTS. Each
 * accepted connection is then served in a child of the helper that connects to the display's TCP
 * address and copies bytes both ways. Each process in the chain sets a parent-death SIGKILL, and
 * the destructor kills and reaps the helper.
 */
#include "x_display_relay.h"

#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pos::demo {
namespace {

using platform::UniqueFd;

UniqueFd connect_tcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup gives an empty descriptor; the helper's connection child then copies nothing
    // and exits.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
    UniqueFd connected;
    // Tries the resolved addresses in order and stops at the first one that connects.
    for (addrinfo* address = found; address != nullptr && !connected; address = address->ai_next) {
        UniqueFd fd(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
        if (fd && ::connect(fd.get(), address->ai_addr, address->ai_addrlen) == 0) connected = std::move(fd);
    }
    freeaddrinfo(found);
    return connected;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // A send of zero bytes counts as failure, so the loop cannot spin.
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Copies both ways until both sides have finished sending; an end on one side is passed on as
// the end of sending to the other.
void pump(int a, int b) {
    bool open[2] = {true, true};  // a -> b, b -> a
    char buffer[65536];
    while (open[0] || open[1]) {
        // poll skips entries with a negative descriptor, so a finished direction is no longer
        // watched.
        pollfd fds[2] = {{open[0] ? a : -1, POLLIN, 0}, {open[1] ? b : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int side = 0; side < 2; ++side) {
            if (!open[side] || fds[side].revents == 0) continue;
            const int from = side == 0 ? a : b;
            const int to = side == 0 ? b : a;
            const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            // Example: the X client closes, recv on a returns 0, so b gets a write shutdown and
            // only b -> a stays open until the server closes too. A failed write after a good read
            // also ends just that direction.
            if (got <= 0 || !write_all(to, buffer, static_cast<std::size_t>(got))) {
                if (got < 0) return;  // a broken connection ends both directions
                ::shutdown(to, SHUT_WR);
                open[side] = false;
            }
        }
    }
}

// One byte with room for one descriptor beside it: what passes the listener over the channel. It
// points into itself, so it stays where it was made.
struct DescriptorMessage {
    char byte = 0;
    iovec part{&byte, 1};
    // CMSG_SPACE and the cmsghdr alignment give CMSG_FIRSTHDR room for one header carrying one
    // int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};

    DescriptorMessage() {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

UniqueFd receive_descriptor(int channel) {
    DescriptorMessage received;
    // The received descriptor is marked close-on-exec. A result of zero means the demo closed its
    // end without sending, which the helper takes as nothing to relay.
    if (::recvmsg(channel, &received.message, MSG_CMSG_CLOEXEC) <= 0) return {};
    const cmsghdr* header = CMSG_FIRSTHDR(&received.message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return {};
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return UniqueFd(fd);
}

bool send_descriptor(int channel, int fd) {
    DescriptorMessage sent;
    cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    // Succeeds only when the single data byte went out; the descriptor travels with it.
    return ::sendmsg(channel, &sent.message, MSG_NOSIGNAL) == 1;
}

// The helper: waits for the listener, then serves each connection in a child of its own. It and
// its children die with the demo.
[[noreturn]] void run_helper(pid_t demo, UniqueFd channel, const std::string& host, int port) {
    // The getppid check catches a demo that died before prctl took effect.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != demo) _exit(1);
    struct sigaction no_zombies{};
    no_zombies.sa_handler = SIG_DFL;
    // SA_NOCLDWAIT lets ended connection children vanish without being waited for, so the accept
    // loop never has to reap.
    no_zombies.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &no_zombies, nullptr);
    const UniqueFd listener = receive_descriptor(channel.get());
    if (!listener) _exit(0);
    const pid_t helper = getpid();
    for (;;) {
        UniqueFd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            _exit(1);
        }
        const pid_t child = fork();
        if (child == 0) {
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != helper) _exit(1);
            const UniqueFd display = connect_tcp(host, port);
            if (display) pump(client.get(), display.get());
            _exit(0);
        }
    }
}

}  // namespace

std::expected<XDisplayRelay, std::string> XDisplayRelay::start(const TcpDisplay& display) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::unexpected(fmt::format("socket pair for the X display relay: {}", std::strerror(errno)));
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);
    const pid_t demo = getpid();
    const pid_t helper = fork();
    if (helper < 0) return std::unexpected(fmt::format("fork of the X display relay: {}", std::strerror(errno)));
    if (helper == 0) {
        ours.reset();
        run_helper(demo, std::move(theirs), display.host, display.port());
    }
    // The display number is kept for the abstract socket name that listen_in_sandbox builds.
    return XDisplayRelay(helper, std::move(ours), display.number);
}

// The moved-from helper id becomes -1, so only one destructor kills and waits for the helper.
XDisplayRelay::XDisplayRelay(XDisplayRelay&& other) noexcept
    : helper_(std::exchange(other.helper_, -1)),
      channel_(std::move(other.channel_)),
      display_number_(other.display_number_) {}

XDisplayRelay::~XDisplayRelay() {
    if (helper_ < 0) return;
    // The helper's connection children die with it (their parent-death signal).
    ::kill(helper_, SIGKILL);
    ::waitpid(helper_, nullptr, 0);
}

std::expected<void, std::string> XDisplayRelay::listen_in_sandbox() {
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto name = fmt::format("{}/X{}", X_SOCKET_DIR, display_number_);
    // An abstract name: a leading zero byte, then the name, with no terminating zero.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // sun_path[0] stays zero from the value-initialised address, and the length covers that byte
    // plus the name only; a trailing zero counted here would become part of the abstract name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener.get(), 16) != 0) {
        return std::unexpected(fmt::format("cannot listen on @{}: {}", name, std::strerror(errno)));
    }
    // The helper receives its own descriptor for the same listening socket.
    if (!send_descriptor(channel_.get(), listener.get()))
        return std::unexpected(fmt::format("cannot hand the X display listener over: {}", std::strerror(errno)));
    return {};
}

}  // namespace pos::demo
