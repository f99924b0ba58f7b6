#include "shell/fatal_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "platform/standard_error.h"
#include "platform/threads.h"

namespace pos::shell {
namespace {

constexpr std::string_view kUnknownFatalError = "a fatal error of unknown kind";

// The source path from the project's own folders on, so that a report does not carry the folder
// the program happened to be built in.
std::string_view project_path(std::string_view file) {
    std::size_t cut = 0;
    for (std::string_view folder : {"/src/", "/tests/", "/bench/"}) {
        const std::size_t at = file.rfind(folder);
        if (at != std::string_view::npos) cut = std::max(cut, at + 1);
    }
    return file.substr(cut);
}

}  // namespace

void write_fatal_report(std::string_view message, std::source_location where) {
    std::string_view name = platform::current_thread_name();
    if (name.empty()) name = platform::UNNAMED_THREAD;
    const std::string report = fmt::format("fatal error in thread '{}' (id {}) at {}:{}:{}:\n{}\n", name,
                                           platform::current_thread_id(), project_path(where.file_name()),
                                           where.line(), where.column(), message);
    platform::write_standard_error(report);
}

void report_caught_failure(std::source_location where) noexcept {
    try {
        throw;
    } catch (const FatalError&) {
        // Its report was written where it was raised.
    } catch (const std::exception& error) {
        write_fatal_report(error.what(), where);
    } catch (...) {
        write_fatal_report(kUnknownFatalError, where);
    }
}

void raise_fatal(std::string message, std::source_location where) {
    write_fatal_report(message, where);
    throw FatalError(std::move(message));
}

}  // namespace pos::shell
