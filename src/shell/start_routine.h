#pragma once

#include <string_view>

namespace pos::shell {

// The program's `main`: it takes and returns nothing.
using MainFunction = void (*)();

// The name that the fatal report and the stack-overflow report give the main thread. The system's
// name of the thread stays the program's, as `ps` and the desktop's task list show it.
inline constexpr std::string_view MAIN_THREAD_NAME = "main";

// Where the process entry hands over: gives the calling thread its identity as the main thread
// (with the alternate stack that a stack-overflow report needs), installs that report, calls
// `main_function` under the guard, runs the one-time clean-up and returns the process's exit code:
// 0 when `main_function` returns, FATAL_EXIT_CODE when a fatal error escapes it. The arguments are
// passed along as the C start-up split them and are never read.
int start_routine(MainFunction main_function, int argc, char** argv);

// Calls `main_function`; a fatal error that escapes it gives FATAL_EXIT_CODE (its report written
// first, for an error whose report was not yet written), a return gives 0.
int call_guarded(MainFunction main_function) noexcept;

// The one-time clean-up before the process ends: standard output is flushed.
void run_one_time_cleanup() noexcept;

// Ends the process at once with `exit_code`, after the one-time clean-up and the C library's exit
// handlers. Nothing on any thread's stack is unwound.
[[noreturn]] void exit_process(int exit_code) noexcept;

}  // namespace pos::shell
