#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace pos::sandbox {

// How a child ended: exactly one of the two is set.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;
};
std::string describe(const ExitStatus& status);

struct ChildOptions {
    std::vector<std::string> argv;         // argv[0] without '/' is looked up on PATH
    std::vector<std::string> environment;  // "NAME=value" entries: the child's whole environment
    // Standard output and error go to these files (appended), or to the null device when empty.
    std::filesystem::path output_file;
    std::filesystem::path error_file;
    bool close_standard_error = false;  // the child starts with descriptor 2 closed
    // A descriptor of ours that the child gets as descriptor 3 (for example Xvfb's -displayfd).
    int pass_as_fd3 = -1;
};

// A child process that dies with us: it runs in a process group of its own, is killed (with its
// whole group) if we die first or when the object goes while it still runs, and is always reaped.
class ChildProcess {
public:
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(ChildProcess&&) = delete;
    ChildProcess& operator=(ChildProcess&&) = delete;

    pid_t pid() const { return pid_; }
    // The moment just before the child was started.
    std::chrono::steady_clock::time_point started_at() const { return started_at_; }

    // True while the child has not ended (a child that ended is reaped here).
    bool running();
    // Waits until the child ends or the timeout passes; nullopt when it still runs.
    std::optional<ExitStatus> wait_for_exit(std::chrono::milliseconds timeout);
    // Kills the child's process group and reaps the child.
    ExitStatus kill_and_wait();

private:
    bool reap(bool block);

    pid_t pid_ = -1;
    platform::UniqueFd pidfd_;
    std::optional<ExitStatus> status_;
    std::chrono::steady_clock::time_point started_at_;
};

// Runs a program to its end (killed after the timeout) and returns its status; its output goes to
// the files of the options.
ExitStatus run_to_end(const ChildOptions& options, std::chrono::milliseconds timeout);

// What a child wrote to one of its output files; empty when there is no such file.
std::string read_output(const std::filesystem::path& file);

// The current process's environment with the given entries replaced or added.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

}  // namespace pos::sandbox
