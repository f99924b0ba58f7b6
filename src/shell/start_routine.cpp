#include "shell/start_routine.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/standard_error.h"
#include "platform/threads.h"
#include "shell/fatal_error.h"

namespace pos::shell {

int start_routine(MainFunction main_function, [[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    // Started from the desktop, the program may get no standard streams at all; a closed standard
    // error would otherwise be taken over by the next file the program opens.
    platform::open_missing_standard_streams();
    const platform::ThreadIdentity identity{std::string(MAIN_THREAD_NAME)};
    platform::install_stack_overflow_report();
    const int result = call_guarded(main_function);
    run_one_time_cleanup();
    return result;
}

int call_guarded(MainFunction main_function) noexcept {
    try {
        main_function();
        return 0;
    } catch (...) {
        report_caught_failure();
    }
    return FATAL_EXIT_CODE;
}

void run_one_time_cleanup() noexcept {
    std::cout.flush();
    std::fflush(stdout);
}

void exit_process(int exit_code) noexcept {
    run_one_time_cleanup();
    std::exit(exit_code);
}

}  // namespace pos::shell
