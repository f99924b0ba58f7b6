/*
 * Serves one listening socket on a background thread. serve polls for a connection or a byte on
 * the wake pipe, accepts, waits for resume_reading if told to stop reading, and lets receive read
 * the connection to its end. Each finished connection is appended to finished_ under mutex_, and
 * changed_ wakes wait_for_connections. The destructor sets stopping_, notifies, and writes to the
 * wake pipe, so a thread blocked in poll or in wait_for_resume returns and can be joined.
 * Connections are served one at a time, so later peers wait in the backlog.
 */
#include "sandbox/loopback_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace pos::sandbox {
namespace {

// The system's receive time of the data just read, moved onto the steady clock.
std::chrono::steady_clock::time_point arrival_time(msghdr& message,
                                                   std::chrono::steady_clock::time_point now) {
    // The kernel's stamp is on the realtime clock, so its age is measured there and subtracted
    // from steady now. A stamp 3 ms old gives now minus 3 ms, while a stamp in the future or no
    // stamp at all gives now.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        const auto arrived = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        const auto age = std::chrono::system_clock::now() - arrived;
        return age > std::chrono::system_clock::duration::zero()
                   ? now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(age)
                   : now;
    }
    return now;
}

}  // namespace

LoopbackListener::LoopbackListener(std::string address, Behaviour behaviour)
    : address_(std::move(address)), behaviour_(behaviour) {
    BoundSocket bound = bind_loopback(address_);
    listen_fd_ = std::move(bound.fd);
    port_ = bound.port;
    // Accepted connections take both options over from the listening socket.
    const int on = 1;
    if (::setsockopt(listen_fd_.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
        throw_errno("SO_TIMESTAMPNS");
    }
    if (behaviour_ != Behaviour::record) {
        const int small = 4096;
        if (::setsockopt(listen_fd_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0) {
            throw_errno("SO_RCVBUF");
        }
    }
    if (::listen(listen_fd_.get(), 16) != 0) throw_errno("listen");
    int wake[2];
    // The pipe's read end sits in every poll, so one byte written by the destructor ends both
    // serve and receive.
    if (::pipe2(wake, O_CLOEXEC) != 0) throw_errno("pipe2");
    wake_read_ = UniqueFd(wake[0]);
    wake_write_ = UniqueFd(wake[1]);
    // Started last, once every descriptor it polls is set.
    thread_ = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    const char stop = 'x';
    (void)::write(wake_write_.get(), &stop, 1);
    thread_.join();
}

void LoopbackListener::resume_reading() {
    {
        std::lock_guard lock(mutex_);
        resumed_ = true;
    }
    changed_.notify_all();
}

bool LoopbackListener::wait_for_resume() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return resumed_ || stopping_; });
    return !stopping_;
}

void LoopbackListener::serve() {
    for (;;) {
        pollfd waits[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        // A poll error other than EINTR ends the thread, and the destructor still joins it.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        UniqueFd fd(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (fd.get() < 0) continue;
        // resumed_ stays set once set, so after resume_reading every later connection is read at
        // once.
        if (behaviour_ == Behaviour::stop_reading && !wait_for_resume()) return;
        Connection connection;
        // A connection cut short by stopping is dropped, not recorded.
        if (!receive(fd.get(), connection)) return;
        // Closed before it is recorded, so a waiter sees the connection only after this side has
        // closed or reset it.
        fd.reset();
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(connection));
        }
        changed_.notify_all();
    }
}

// Reads one connection to its end; false when the listener is being stopped.
bool LoopbackListener::receive(int fd, Connection& connection) {
    for (;;) {
        pollfd reads[2] = {{fd, POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        if (::poll(reads, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (reads[1].revents != 0) return false;
        std::uint8_t buffer[65536];
        // Room for exactly one timestamp control message, aligned as the CMSG macros require.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        iovec data{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        const auto now = std::chrono::steady_clock::now();
        if (got > 0) {
            connection.bytes.insert(connection.bytes.end(), buffer, buffer + got);
            // Overwritten on every read, so it ends as the receive time of the last chunk.
            connection.last_byte_at = arrival_time(message, now);
            // Checked after each read, so the recorded byte count can exceed the threshold by up
            // to one read.
            if (behaviour_ == Behaviour::reset_mid_stream && connection.bytes.size() >= kResetAfterBytes) {
                // Closing with a zero linger time sends a reset instead of an orderly end.
                const linger abort{.l_onoff = 1, .l_linger = 0};
                (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                connection.closed_at = now;
                return true;
            }
            continue;
        }
        // Any other error, such as a reset from the peer, ends the connection as not clean, and
        // only a zero-byte read means an orderly close.
        if (got < 0 && errno == EINTR) continue;
        connection.closed_at = now;
        connection.closed_cleanly = got == 0;
        return true;
    }
}

std::vector<LoopbackListener::Connection> LoopbackListener::wait_for_connections(
    std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Returns a copy of all connections finished so far, which may be fewer than count after the
    // timeout, or more.
    changed_.wait_for(lock, timeout, [&] { return finished_.size() >= count; });
    return finished_;
}

}  // namespace pos::sandbox
