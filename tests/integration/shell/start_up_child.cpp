/*
 * Runs a program in a forked child with exactly the given arguments and environment, standard
 * input from the null device, core dumps off and standard error wired as asked, then collects both
 * output streams and how the child ended. Every pipe end is opened close-on-exec, so after exec
 * the child keeps only the copies `dup2` placed on descriptors 0 to 2, which `dup2` leaves open
 * across exec. The parent drops its write ends, drains both pipes together until end of file, and
 * only then reaps the child. Two helpers build tool paths under the build's `TOOLS_DIR`.
 */
#include "integration/shell/start_up_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/linux/pipe_drain.h"
#include "platform/linux/unique_fd.h"
#include "sandbox/exec_pointers.h"

namespace pos::testing {
namespace {

using platform::UniqueFd;

// Both ends are owned and are closed on reset or destruction.
struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Close-on-exec, so the originals vanish at exec and only the `dup2` copies reach the program;
// failure throws with the system's error code.
Pipe make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

StartUpRun run_start_up_child(const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment, ErrorStream error_stream) {
    Pipe output = make_pipe();
    Pipe error = make_pipe();
    // With the only read end closed before fork, no process can read the error pipe, so the
    // child's writes to standard error meet a broken pipe.
    if (error_stream == ErrorStream::broken_pipe) error.read_end.reset();
    UniqueFd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Built before fork, so the child only reads ready arrays and allocates nothing.
    auto args = sandbox::exec_pointers(argv);
    auto env = sandbox::exec_pointers(environment);

    // Between fork and exec only async-signal-safe calls: the test process has other threads.
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        // Soft and hard limits both zero, so no core file is written.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Default broken-pipe action, as a shell gives its children.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(null_input.get(), STDIN_FILENO);
        ::dup2(output.write_end.get(), STDOUT_FILENO);
        // For `closed`, descriptor 2 is simply absent in the program; the unused error pipe's
        // write end disappears at exec.
        if (error_stream == ErrorStream::closed) {
            ::close(STDERR_FILENO);
        } else {
            ::dup2(error.write_end.get(), STDERR_FILENO);
        }
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    // The parent's own write ends must go, or the drain would never see end of file.
    output.write_end.reset();
    error.write_end.reset();

    StartUpRun run;
    run.pid = pid;
    // Both pipes at once, so that neither can fill and stall the child.
    auto drained = platform::drain_pipes(std::move(output.read_end), std::move(error.read_end));
    if (!drained) throw std::system_error(drained.error(), std::generic_category(), "read");
    run.output = std::move(drained->first);
    run.error = std::move(drained->second);
    int status = 0;
    // Retried only when a signal interrupts the wait; any other error throws.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    // `exit_code` keeps -1 for a signalled child and `signal` keeps 0 for one that exited.
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string start_up_probe() { return std::string(TOOLS_DIR) + "/start-up-probe"; }

// For example "join" gives `TOOLS_DIR` + "/refuse-thread-join.so".
std::string thread_shim(const std::string& service) {
    return std::string(TOOLS_DIR) + "/refuse-thread-" + service + ".so";
}

}  // namespace pos::testing
