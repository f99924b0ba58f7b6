#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "context/app_context.h"
#include "context/embedded_asset_table.h"
#include "shell/app_builder.h"

namespace pos::shell {

// The context thread: its name says what it does; the system's list of threads holds only a short
// form of a name, so it gets one of its own.
inline constexpr std::string_view CONTEXT_THREAD_NAME = "creating the generated application context";
inline constexpr std::string_view CONTEXT_THREAD_SYSTEM_NAME = "app-context";
// Reserved, not committed: the context build gets room for deep parsing without costing memory.
inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;

// What standard error gets when start-up fails.
inline constexpr std::string_view THREAD_CREATION_FAILED = "unable to create thread with 8MiB stack";
inline constexpr std::string_view THREAD_JOIN_FAILED = "failed to join on thread";
inline constexpr std::string_view CONTEXT_CREATION_FAILED_LINE =
    "the generated application context failed during its creation\n";
inline constexpr std::string_view APPLICATION_RUN_FAILED = "an error occurred while running the application";

// Builds the application context from the asset table (build_generated_context in the program).
using ContextBuild = context::AppContext (*)(context::EmbeddedAssetTable);
// Builds the application around the context and runs its event loop; comes back only with the error
// that kept the application from being built (build_and_run with the program's builder).
using BuildAndRun = std::move_only_function<BuildError(context::AppContext)>;

// What runs on the context thread: the build, and its result.
context::AppContext context_thread_body(ContextBuild build, context::EmbeddedAssetTable table);

// Start-up once the builder is ready: fills the asset table, builds the context on a thread of its
// own and joins it at once, then hands the context to `build_and_run`. Never returns: a context
// that failed ends the process with FATAL_EXIT_CODE at once; a thread that cannot be started or
// joined, and a `build_and_run` that comes back, raise the fatal error of the main thread.
[[noreturn]] void start_application(ContextBuild build, BuildAndRun build_and_run);

}  // namespace pos::shell
