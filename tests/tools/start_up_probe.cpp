// start-up-probe MODE [ARGUMENTS...]: runs the program's own start routine and start-up with a
// context build or an application of the test's choosing, so that every way start-up can end is
// reached without a display. The arguments after MODE go to the start routine untouched, as the
// program's own do.
//
// Modes: starts (the real context; the application "runs" and ends the process with 0), returns
// (`main` returns), names (as starts, telling each thread's system name and report name), context-fails (the
// real context build refusing an invalid start address), build-fails (the application cannot be built),
// fatal-in-main, exception-in-main, overflow-main, context-overflows (stack overflow on the context thread),
// fault (a fault that is no overflow).

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "context/context_builder.h"
#include "platform/threads.h"
#include "shell/fatal_error.h"
#include "shell/start_routine.h"
#include "shell/start_up.h"

namespace {

using pos::context::AppContext;
using pos::context::EmbeddedAssetTable;

// Deep enough recursion always overflows; the volatile frame keeps the compiler from folding it.
[[gnu::noinline]] std::uint64_t recurse(std::uint64_t depth) {
    volatile std::uint8_t frame[1024];
    frame[depth % sizeof frame] = static_cast<std::uint8_t>(depth);
    if (depth == UINT64_MAX) return 0;
    return recurse(depth + 1) + frame[(depth * 7) % sizeof frame];
}

pos::shell::BuildError application_that_runs(AppContext context) {
    std::printf("application running: %s\n", context.config.identifier.c_str());
    // As closing the window does: the process ends from inside the event loop.
    pos::shell::exit_process(0);
}

pos::shell::BuildError application_that_cannot_be_built(AppContext) {
    return {.description = "BuildError { reason: \"no display to open\" }"};
}

pos::shell::BuildError application_never_reached(AppContext) {
    std::printf("application reached\n");
    pos::shell::exit_process(3);
}

AppContext context_with_invalid_start_address(EmbeddedAssetTable table) {
    return pos::context::build_context(table, {.start_page_url = "https://exa mple.com/store"});
}

// The system's name of the calling thread.
std::string system_thread_name() {
    std::ifstream comm("/proc/thread-self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

AppContext context_telling_its_thread_names(EmbeddedAssetTable table) {
    std::printf("context thread: %s|%s\n", system_thread_name().c_str(),
                std::string(pos::platform::current_thread_name()).c_str());
    return pos::context::build_generated_context(table);
}

AppContext context_that_overflows(EmbeddedAssetTable) {
    std::printf("%llu\n", static_cast<unsigned long long>(recurse(0)));
    std::abort();
}

void starts() { pos::shell::start_application(pos::context::build_generated_context, application_that_runs); }
void returns() {}
void names() {
    std::printf("main thread: %s|%s\n", system_thread_name().c_str(),
                std::string(pos::platform::current_thread_name()).c_str());
    pos::shell::start_application(context_telling_its_thread_names, application_that_runs);
}
void context_fails() {
    pos::shell::start_application(context_with_invalid_start_address, application_never_reached);
}
void build_fails() {
    pos::shell::start_application(pos::context::build_generated_context, application_that_cannot_be_built);
}
void fatal_in_main() { pos::shell::raise_fatal("probe: a fatal error escapes main"); }
void exception_in_main() { throw std::runtime_error("probe: an exception escapes main"); }
void overflow_main() { std::printf("%llu\n", static_cast<unsigned long long>(recurse(0))); }
void context_overflows() { pos::shell::start_application(context_that_overflows, application_never_reached); }
// A write to a page that may not be written, far from any stack.
void fault() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

constexpr std::pair<std::string_view, pos::shell::MainFunction> kModes[] = {
    {"starts", starts},
    {"returns", returns},
    {"names", names},
    {"context-fails", context_fails},
    {"build-fails", build_fails},
    {"fatal-in-main", fatal_in_main},
    {"exception-in-main", exception_in_main},
    {"overflow-main", overflow_main},
    {"context-overflows", context_overflows},
    {"fault", fault},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    for (const auto& [name, main_function] : kModes) {
        if (name == mode) return pos::shell::start_routine(main_function, argc - 1, argv + 1);
    }
    std::fprintf(stderr, "usage: start-up-probe MODE [ARGUMENTS...]\n");
    return 2;
}
