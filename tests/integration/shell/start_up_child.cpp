#include "integration/shell/start_up_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/linux/unique_fd.h"

namespace pos::testing {
namespace {

using platform::UniqueFd;

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

Pipe make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const auto& s : strings) result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// Reads both pipes to their end at the same time, so that neither can fill and stall the child.
void drain(int output_fd, std::string& output, int error_fd, std::string& error) {
    std::array<pollfd, 2> watched{{{output_fd, POLLIN, 0}, {error_fd, POLLIN, 0}}};
    std::array<std::string*, 2> into{&output, &error};
    int open_count = error_fd >= 0 ? 2 : 1;
    if (error_fd < 0) watched[1].fd = -1;
    while (open_count > 0) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                watched[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

StartUpRun run_start_up_child(const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment, ErrorStream error_stream) {
    Pipe output = make_pipe();
    Pipe error = make_pipe();
    if (error_stream == ErrorStream::broken_pipe) error.read_end.reset();
    UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    auto args = pointers(argv);
    auto env = pointers(environment);

    // Between fork and exec only async-signal-safe calls: the test process has other threads.
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Default broken-pipe action, as a shell gives its children.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(null_input.get(), STDIN_FILENO);
        ::dup2(output.write_end.get(), STDOUT_FILENO);
        if (error_stream == ErrorStream::closed) {
            ::close(STDERR_FILENO);
        } else {
            ::dup2(error.write_end.get(), STDERR_FILENO);
        }
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    output.write_end.reset();
    error.write_end.reset();

    StartUpRun run;
    run.pid = pid;
    drain(output.read_end.get(), run.output, error.read_end ? error.read_end.get() : -1, run.error);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string start_up_probe() { return std::string(TOOLS_DIR) + "/start-up-probe"; }

std::string thread_shim(const std::string& service) {
    return std::string(TOOLS_DIR) + "/refuse-thread-" + service + ".so";
}

}  // namespace pos::testing
