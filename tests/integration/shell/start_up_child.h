#pragma once

#include <string>
#include <vector>

namespace pos::testing {

// What the child's standard error is.
enum class ErrorStream {
    captured,     // a pipe the test reads
    closed,       // no descriptor at all, as when started from the desktop
    broken_pipe,  // a pipe whose reader has already gone
};

struct StartUpRun {
    int pid = 0;
    int exit_code = -1;  // -1: ended by a signal
    int signal = 0;      // the signal that ended it, or 0
    std::string output;  // standard output
    std::string error;   // standard error (empty unless captured)
};

// Runs `argv` (a path) with `environment` as its whole environment, standard input from the null
// device, no core dump, and standard error as asked; waits for it.
StartUpRun run_start_up_child(const std::vector<std::string>& argv,
                              const std::vector<std::string>& environment,
                              ErrorStream error_stream = ErrorStream::captured);

// The start-up probe and the thread shims of the build.
std::string start_up_probe();
std::string thread_shim(const std::string& service);  // "creation" or "join"

}  // namespace pos::testing
