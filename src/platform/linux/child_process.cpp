#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace pos::platform {
namespace {

// Owns the spawn attributes and file actions, which must be destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t* attributes() { return &attributes_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// A copy of `fd` numbered 3 or above, so that placing the three standard streams cannot overwrite
// one of them before it is placed (which happens when this process runs with a standard stream
// closed and a pipe took its number).
std::expected<UniqueFd, int> above_standard_streams(int fd) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    if (!copy) return std::unexpected(errno);
    return copy;
}

}  // namespace

std::expected<ChildProcess, int> ChildProcess::spawn(const std::filesystem::path& file,
                                                     std::span<const std::string> arguments,
                                                     StandardStreams streams) {
    auto input = above_standard_streams(streams.input);
    if (!input) return std::unexpected(input.error());
    auto output = above_standard_streams(streams.output);
    if (!output) return std::unexpected(output.error());
    auto error = above_standard_streams(streams.error);
    if (!error) return std::unexpected(error.error());

    SpawnSetup setup;
    int failed = ::posix_spawn_file_actions_adddup2(setup.actions(), input->get(), STDIN_FILENO);
    if (failed == 0)
        failed = ::posix_spawn_file_actions_adddup2(setup.actions(), output->get(), STDOUT_FILENO);
    if (failed == 0)
        failed = ::posix_spawn_file_actions_adddup2(setup.actions(), error->get(), STDERR_FILENO);
    // Every other descriptor goes, also those a library opened without close-on-exec.
    if (failed == 0) failed = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);

    // Signals this process blocks or ignores are not the child's business: an ignored SIGPIPE
    // would otherwise survive the exec and change how the child ends on a closed pipe.
    sigset_t empty;
    sigset_t defaults;
    ::sigemptyset(&empty);
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    if (failed == 0) failed = ::posix_spawnattr_setsigmask(setup.attributes(), &empty);
    if (failed == 0) failed = ::posix_spawnattr_setsigdefault(setup.attributes(), &defaults);
    if (failed == 0) {
        failed =
            ::posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (failed != 0) return std::unexpected(failed);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    failed = ::posix_spawn(&pid, file.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
    if (failed != 0) return std::unexpected(failed);
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) (void)wait();
}

std::expected<std::uint32_t, int> ChildProcess::wait() {
    if (pid_ <= 0) return std::unexpected(ECHILD);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const int wait_error = errno;
    pid_ = -1;
    if (waited < 0) return std::unexpected(wait_error);
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
}

}  // namespace pos::platform
