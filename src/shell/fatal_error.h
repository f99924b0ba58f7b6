#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace pos::shell {

// The payload of a fatal error: an unrecoverable failure of one thread. Its report has already
// been written when it is thrown; it only unwinds the thread. Escaping `main`, it ends the process
// with FATAL_EXIT_CODE.
class FatalError {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

inline constexpr int FATAL_EXIT_CODE = 101;

// Writes the fatal report of the calling thread to standard error: the thread's name and system
// id, the source location and the message. A standard error that is closed or not connected counts
// as written.
void write_fatal_report(std::string_view message, std::source_location where = std::source_location::current());

// For the guard at the outer edge of a thread, inside its catch-all handler: writes the report of
// the exception being handled there, at `where`, unless it is a FatalError, whose report was
// written where it was raised.
void report_caught_failure(std::source_location where = std::source_location::current()) noexcept;

// Writes the report, then unwinds the calling thread with FatalError.
[[noreturn]] void raise_fatal(std::string message, std::source_location where = std::source_location::current());

}  // namespace pos::shell
