#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/child_process.h"
#include "sandbox/temp_dir.h"

namespace pos::sandbox {

// A user's own folders for one or more runs of the shell: HOME, the XDG data, cache, config and
// runtime folders. Runs that share one see the same web-view data folder (cookies, site storage).
class UserFolders {
public:
    UserFolders();
    const std::filesystem::path& home() const { return folder_.path(); }
    std::filesystem::path data_home() const { return home() / ".local/share"; }
    std::filesystem::path cache_home() const { return home() / ".cache"; }
    std::filesystem::path runtime_dir() const { return home() / "runtime"; }
    // The environment entries that point a program at these folders.
    std::vector<std::string> environment() const;

private:
    TempDir folder_{"pos-e2e-user"};
};

struct ShellOptions {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // DISPLAY; none at all when empty (and never WAYLAND_DISPLAY).
    std::string display;
    // Added to (or replacing entries of) the environment, for example "GDK_SCALE=2".
    std::vector<std::string> extra_environment;
    bool close_standard_error = false;
    // How long the program's descendants may take to end by themselves after it ended, before they
    // are killed (see ~ShellRun).
    std::chrono::milliseconds descendants_grace = std::chrono::seconds(10);
};

// One run of the shell (or of another program in its place) as a child process, with an
// environment of its own: only PATH, the user's folders, DISPLAY and what the caller adds; no
// session bus and no accessibility bus, so nothing outside the run is reached.
//
// The program runs in a process group of its own, which its descendants share (WebKit's network
// and web processes). Those outlive the shell by a moment and, left alone, would write into the
// user's folders after they were removed. So this process becomes their subreaper, and when the
// run object goes (the shell killed if it still runs) it waits for the whole group to end, killing
// what is left after the grace; the user's folders, made before the run, go after it.
class ShellRun {
public:
    static constexpr std::chrono::milliseconds EXIT_TIMEOUT = std::chrono::seconds(60);

    ShellRun(const ShellOptions& options, const UserFolders& user);
    ~ShellRun();
    ShellRun(const ShellRun&) = delete;
    ShellRun& operator=(const ShellRun&) = delete;

    pid_t pid() const { return child_.pid(); }
    std::chrono::steady_clock::time_point started_at() const { return child_.started_at(); }
    bool running() { return child_.running(); }
    std::optional<ExitStatus> wait_for_exit(std::chrono::milliseconds timeout = EXIT_TIMEOUT) {
        return child_.wait_for_exit(timeout);
    }
    ExitStatus kill_and_wait() { return child_.kill_and_wait(); }

    // What the program wrote to standard error (and standard output) so far.
    std::string standard_error() const;
    std::string standard_output() const;

private:
    static ChildOptions child_options(const ShellOptions& options, const UserFolders& user,
                                      const TempDir& logs);
    static ChildProcess start(const ShellOptions& options, const UserFolders& user, const TempDir& logs);

    TempDir logs_{"pos-e2e-run"};
    std::chrono::milliseconds descendants_grace_;
    ChildProcess child_;
};

}  // namespace pos::sandbox
