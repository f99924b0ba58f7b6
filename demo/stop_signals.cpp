/*
 * Installs handlers for SIGINT, SIGTERM and SIGHUP that write the signal number as one byte into a
 * non-blocking pipe, so the demo can poll the read end beside its other descriptors. The
 * constructor claims the single global write slot before installing handlers. The destructor
 * restores the previous handlers before clearing that slot, so no signal reaches this handler once
 * it can no longer write. received() drains the pipe and remembers the first signal seen.
 */
#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace pos::demo {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The write end of the pipe, for the handler: a signal handler has no other way to find it.
std::atomic<int> stop_pipe{-1};

void on_stop_signal(int signal_number) {
    // write may change errno, and the interrupted code may be about to read it, so it is put back.
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    if (const int fd = stop_pipe.load(); fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe for stop signals");
    read_end_ = platform::UniqueFd(ends[0]);
    write_end_ = platform::UniqueFd(ends[1]);
    int expected = -1;
    // Claims the one slot; a second live StopSignals throws here, before it installs any handler.
    if (!stop_pipe.compare_exchange_strong(expected, write_end_.get()))
        throw std::logic_error("stop signals are already being watched");

    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &action, &previous_[i]);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
    stop_pipe.store(-1);
}

std::optional<int> StopSignals::received() {
    unsigned char byte = 0;
    while (::read(read_end_.get(), &byte, 1) == 1) {
        // Only the first byte counts; later bytes are read just to empty the pipe, so descriptor()
        // stops being readable.
        if (!received_) received_ = byte;
    }
    return received_;
}

}  // namespace pos::demo
