/*
 * Starts a program with fork and execvpe in a process group of its own. Standard input comes from
 * /dev/null, output and error go to append-opened files or /dev/null, and one descriptor may be
 * passed as 3; the child is then watched through a pidfd. Arguments, environment and files are all
 * prepared before the fork, so the child only redirects, closes and execs. Every path to the exit
 * status goes through reap(), which caches it, and the destructor kills a child that was never
 * reaped.
 */
#include "sandbox/child_process.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "sandbox/exec_pointers.h"

// Read by environment_with to copy the current environment.
extern char** environ;

namespace pos::sandbox {
namespace {

// Between fork and exec only async-signal-safe calls: everything is prepared before the fork.
[[noreturn]] void exec_child(pid_t parent, char** argv, char** envp, int out_fd, int err_fd, bool close_err,
                             int fd3) {
    // Die with the run (the parent thread that forked us lives as long as the run).
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // A group of its own lets kill_and_wait reach the child's descendants through kill(-pid).
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null_fd, 0);
    dup2(out_fd >= 0 ? out_fd : null_fd, 1);
    if (close_err) {
        // Closing 2 instead of redirecting it leaves the number free, so the program's first open
        // may land on it.
        close(2);
    } else {
        dup2(err_fd >= 0 ? err_fd : null_fd, 2);
    }
    if (fd3 >= 0) {
        if (fd3 == 3) {
            // When the descriptor already is 3, dup2 would do nothing and leave close-on-exec set,
            // so the flag is cleared instead.
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(fd3, 3);
        }
        close_range(4, ~0U, 0);
    } else {
        close_range(3, ~0U, 0);
    }
    execvpe(argv[0], argv, envp);
    _exit(127);
}

ExitStatus status_from(int wait_status) {
    ExitStatus status;
    if (WIFEXITED(wait_status)) {
        status.code = WEXITSTATUS(wait_status);
    } else {
        // Anything other than a normal exit is taken as a signal death; waitpid here is never
        // asked for stopped children.
        status.signal = WTERMSIG(wait_status);
    }
    return status;
}

platform::UniqueFd open_output(const std::filesystem::path& file) {
    if (file.empty()) return {};
    // 0600 applies only when the file is created; O_APPEND keeps several writers from overwriting
    // each other.
    platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd) throw std::system_error(errno, std::generic_category(), "open " + file.string());
    return fd;
}

}  // namespace

std::string describe(const ExitStatus& status) {
    if (status.code) return fmt::format("exit code {}", *status.code);
    if (status.signal) return fmt::format("signal {} ({})", *status.signal, strsignal(*status.signal));
    return "no status";
}

ChildProcess::ChildProcess(const ChildOptions& options) {
    if (options.argv.empty()) throw std::invalid_argument("ChildProcess: empty argv");
    auto argv = exec_pointers(options.argv);
    auto envp = exec_pointers(options.environment);
    const auto out = open_output(options.output_file);
    const auto err = open_output(options.error_file);

    const pid_t parent = getpid();
    started_at_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        exec_child(parent, argv.data(), envp.data(), out.get(), err.get(), options.close_standard_error,
                   options.pass_as_fd3);
    }
    // Also set here, so that a kill of the group right after the fork cannot miss the child.
    setpgid(pid_, pid_);
    // glibc 2.36 declares pidfd_open without C linkage, so the system call is made directly.
    pidfd_ = platform::UniqueFd(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    if (!pidfd_) throw std::system_error(errno, std::generic_category(), "pidfd_open");
}

ChildProcess::~ChildProcess() {
    if (!status_) kill_and_wait();
}

bool ChildProcess::reap(bool block) {
    if (status_) return true;
    int wait_status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &wait_status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG a running child gives 0; that, like an error, leaves the status unset and
    // returns false.
    if (got != pid_) return false;
    status_ = status_from(wait_status);
    return true;
}

bool ChildProcess::running() { return !reap(false); }

std::optional<ExitStatus> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // The pidfd becomes readable when the child ends. Example: with a 500 ms timeout and a
        // child that ends after 200 ms, poll wakes at about 200 ms and the next reap gets the
        // status.
        pollfd pfd{pidfd_.get(), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(left.count()));
    }
    return status_;
}

ExitStatus ChildProcess::kill_and_wait() {
    if (!status_) {
        // The group kill reaches descendants still in the group, and the direct kill also covers a
        // child that has moved to another group.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(true);
    }
    return *status_;
}

ExitStatus run_to_end(const ChildOptions& options, std::chrono::milliseconds timeout) {
    ChildProcess child(options);
    if (auto status = child.wait_for_exit(timeout)) return *status;
    return child.kill_and_wait();
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) {
            // Example: with changes {"PATH=/x"}, the inherited PATH entry is dropped and PATH=/x
            // is appended at the end.
            if (std::string_view(change).substr(0, change.find('=')) == name) replaced = true;
        }
        if (!replaced) result.emplace_back(text);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

std::string read_output(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // When the file cannot be opened, nothing is inserted and the result is empty.
    text << in.rdbuf();
    return text.str();
}

}  // namespace pos::sandbox
