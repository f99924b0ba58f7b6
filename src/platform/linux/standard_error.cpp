#include "platform/standard_error.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace pos::platform {

void write_standard_error(std::string_view text) noexcept {
    const int saved_errno = errno;

    // A reader that has gone would raise SIGPIPE, whose default action ends the process. Block it on
    // this thread for the write and take back the one the write raised, so no other thread and no
    // child process sees a changed disposition.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigset_t previous_mask;
    ::pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous_mask);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

    bool pipe_broke = false;
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // Closed (EBADF), reader gone (EPIPE), or any other failure: what is left is dropped.
            pipe_broke = written < 0 && errno == EPIPE;
            break;
        }
    }

    if (pipe_broke && !was_pending) {
        const timespec no_wait{};
        while (::sigtimedwait(&broken_pipe, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    errno = saved_errno;
}

void open_missing_standard_streams() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is taken, which is `fd` itself while the lower ones are open.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace pos::platform
