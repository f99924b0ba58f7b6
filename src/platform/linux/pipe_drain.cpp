#include "platform/linux/pipe_drain.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace pos::platform {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// One read into the end of `sink`: true while the pipe may hold more, false at its end; the errno
// of a failed read.
std::expected<bool, int> read_some(int fd, std::string& sink) {
    const auto old_size = sink.size();
    sink.resize(old_size + kReadChunk);
    ssize_t got;
    do {
        got = ::read(fd, sink.data() + old_size, kReadChunk);
    } while (got < 0 && errno == EINTR);
    const int read_error = errno;
    sink.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0) return std::unexpected(read_error);
    return got > 0;
}

}  // namespace

std::expected<DrainedPipes, int> drain_pipes(UniqueFd first, UniqueFd second) {
    std::array<UniqueFd*, 2> fds{&first, &second};
    DrainedPipes drained;
    std::array<std::string*, 2> sinks{&drained.first, &drained.second};
    int first_error = 0;

    while (first || second) {
        std::array<pollfd, 2> polled{};
        for (std::size_t i = 0; i < 2; ++i) {
            // A negative descriptor is skipped by poll, so an ended pipe drops out by itself.
            polled[i] = pollfd{fds[i]->get(), POLLIN, 0};
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            // poll cannot fail on two valid descriptors short of running out of memory; give up on
            // both so the caller goes on to wait for the child, which now gets EPIPE.
            if (first_error == 0) first_error = errno;
            first.reset();
            second.reset();
            break;
        }
        for (std::size_t i = 0; i < 2; ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            std::expected<bool, int> more = std::unexpected(EBADF);
            if (!(polled[i].revents & POLLNVAL)) more = read_some(polled[i].fd, *sinks[i]);
            if (!more && first_error == 0) first_error = more.error();
            if (!more || !*more) fds[i]->reset();
        }
    }
    if (first_error != 0) return std::unexpected(first_error);
    return drained;
}

}  // namespace pos::platform
