/*
 * Runs a helper program to its end and captures what it prints. A single pipe becomes the child's
 * standard output and standard error, the parent reads it until end of file, and then it reaps the
 * child for its exit code.
 */
#include "sandbox/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "sandbox/exec_pointers.h"

namespace pos::sandbox {

ToolRun run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int pipe_fds[2];
    // Close-on-exec drops the original pipe ends at exec, while the dup2 copies on 1 and 2 stay
    // open, so only the child's output descriptors hold the write end.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

    auto args = exec_pointers(argv);
    auto env = exec_pointers(environment);
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) {
        ::close(pipe_fds[0]);
        throw std::system_error(spawned, std::generic_category(), "posix_spawnp " + argv[0]);
    }

    ToolRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace pos::sandbox
