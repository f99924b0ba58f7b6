#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace pos::platform {

// The descriptors a child gets as its standard input, output and error; they are the only ones
// it gets.
struct StandardStreams {
    int input;
    int output;
    int error;
};

// A started child process. It is always waited for: by `wait`, or else when the object goes, so
// no path leaves a zombie behind.
class ChildProcess {
public:
    // Starts `file` with `arguments` (the first is the name the child sees as its own), this
    // process's environment and current folder. Fails with the errno of the start, the exec's own
    // included (a folder gives EACCES).
    static std::expected<ChildProcess, int> spawn(const std::filesystem::path& file,
                                                  std::span<const std::string> arguments,
                                                  StandardStreams streams);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    // Waits for the end of the child and returns its exit code: the status it exited with, or
    // 128 plus the signal number when a signal ended it (the shells' convention), so a killed
    // child is never taken for a success. Fails with the errno of the wait; the child counts as
    // waited for either way.
    std::expected<std::uint32_t, int> wait();

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;
};

}  // namespace pos::platform
