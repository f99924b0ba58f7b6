/*
 * Starts an Xvfb process and learns its display number through a pipe that the child gets as
 * descriptor 3, which -displayfd names. The constructor makes a close-on-exec pipe, hands the
 * write end to the child, closes its own copy, and reads until a newline within 30 seconds. The
 * server's output and errors go to xvfb.log in folder_, and that log goes into the exception when
 * startup fails. Because server_ is declared after folder_, the process object is destroyed before
 * the folder.
 */
#include "sandbox/xvfb_server.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "platform/linux/unique_fd.h"

namespace pos::sandbox {
namespace {

constexpr auto START_TIMEOUT = std::chrono::seconds(30);

// Reads the display number that Xvfb writes to its -displayfd descriptor once it accepts clients.
std::string read_display_number(int fd, ChildProcess& server) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // An empty result means timeout or an exited server, and the caller reports both as a
        // failed start.
        if (left.count() <= 0 || !server.running()) return "";
        pollfd pfd{fd, POLLIN, 0};
        // Each wait is capped at 200 ms so that running() is re-checked; a timed-out or failed
        // poll just loops.
        if (poll(&pfd, 1, static_cast<int>(std::min<long>(left.count(), 200))) <= 0) continue;
        char buffer[32];
        const auto got = ::read(fd, buffer, sizeof buffer);
        // A read of 0 means every write end is closed, which can happen only once the parent's
        // copy is gone.
        if (got <= 0) return "";
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // The newline is dropped, so "3\n" gives "3".
    return text.substr(0, text.find('\n'));
}

}  // namespace

XvfbServer::XvfbServer(Size screen) {
    int pipe_fds[2];
    // O_CLOEXEC keeps these descriptors out of any program started by exec.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    platform::UniqueFd read_end(pipe_fds[0]);
    platform::UniqueFd write_end(pipe_fds[1]);

    ChildOptions options;
    options.argv = {"Xvfb",
                    "-displayfd",
                    "3",
                    "-nolisten",
                    "tcp",
                    "-nolisten",
                    "unix",
                    "-noreset",
                    "-screen",
                    "0",
                    fmt::format("{}x{}x24", screen.width, screen.height)};
    options.environment = environment_with({});
    options.error_file = folder_.path() / "xvfb.log";
    options.output_file = options.error_file;
    options.pass_as_fd3 = write_end.get();
    server_.emplace(options);
    // The parent's copy of the write end must be closed, or read would never see end-of-file when
    // Xvfb dies.
    write_end.reset();

    const auto number = read_display_number(read_end.get(), *server_);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start: " + read_output(folder_.path() / "xvfb.log"));
    }
    // For example, "3" becomes ":3".
    display_ = ":" + number;
}

}  // namespace pos::sandbox
