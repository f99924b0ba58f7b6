#include "shell/start_up.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>

#include "commands/system_error_text.h"
#include "platform/standard_error.h"
#include "platform/threads.h"
#include "shell/fatal_error.h"
#include "shell/start_routine.h"

namespace pos::shell {
namespace {

std::string system_error(std::int32_t code) {
    return commands::os_error_text(platform::OsError::from_code(code));
}

// The context thread's result: the context, or nothing when a fatal error ended the thread. Its
// report is written here, on the thread it ended, so it names that thread.
std::optional<context::AppContext> context_thread_result(ContextBuild build,
                                                         context::EmbeddedAssetTable table) noexcept {
    try {
        return context_thread_body(build, table);
    } catch (...) {
        report_caught_failure();
    }
    return std::nullopt;
}

}  // namespace

context::AppContext context_thread_body(ContextBuild build, context::EmbeddedAssetTable table) {
    return build(table);
}

void start_application(ContextBuild build, BuildAndRun build_and_run) {
    platform::ThreadSettings settings{
        .name = std::string(CONTEXT_THREAD_NAME),
        .system_name = std::string(CONTEXT_THREAD_SYSTEM_NAME),
        .stack_size = CONTEXT_THREAD_STACK_SIZE,
    };
    const context::EmbeddedAssetTable table = context::built_in_asset_table();

    // The join is the only synchronisation: the thread writes the result before it ends, the main
    // thread reads it after the join. Shared, so that a thread that could not be joined never writes
    // into a frame that is gone.
    auto result = std::make_shared<std::optional<context::AppContext>>();
    auto thread = platform::Thread::start(std::move(settings), [result, build, table]() noexcept {
        *result = context_thread_result(build, table);
    });
    if (!thread) raise_fatal(fmt::format("{}: {}", THREAD_CREATION_FAILED, system_error(thread.error())));
    if (const auto joined = std::move(*thread).join(); !joined) {
        raise_fatal(fmt::format("{}: {}", THREAD_JOIN_FAILED, system_error(joined.error())));
    }

    if (!result->has_value()) {
        // The context thread has written its own report. Nothing of the failed build is touched
        // again, and nothing here is unwound.
        platform::write_standard_error(CONTEXT_CREATION_FAILED_LINE);
        exit_process(FATAL_EXIT_CODE);
    }

    const BuildError error = build_and_run(std::move(**result));
    raise_fatal(fmt::format("{}: {}", APPLICATION_RUN_FAILED, error.description));
}

}  // namespace pos::shell
