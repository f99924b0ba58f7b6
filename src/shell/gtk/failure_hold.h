#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "shell/fatal_error.h"

namespace pos::shell::gtk {

// Holds a fatal error raised inside an event handler of the loop. An exception must not cross the
// toolkit's C frames, so the handler's failure is caught at its edge, the loop is told to end once
// the current event has been dispatched, and the failure is raised again when the loop has
// returned.
class FailureHold {
public:
    // Runs one event handler's work under the hold.
    template <typename Work>
    void guard(Work&& work) noexcept {
        try {
            std::forward<Work>(work)();
        } catch (FatalError& failure) {
            hold(std::move(failure));  // its report is already written
        } catch (const std::exception& failure) {
            hold_unreported(failure.what());
        } catch (...) {
            hold_unreported("unknown failure in an event handler");
        }
    }

    // Writes the report for `message` on the calling (main) thread and holds the failure.
    void hold_unreported(std::string message, std::source_location where = std::source_location::current()) noexcept;
    // Holds a failure whose report has been written; only the first one counts.
    void hold(FatalError failure) noexcept;

    bool holds_failure() const { return failure_.has_value(); }
    // Throws the held failure, if any.
    void raise_held();

private:
    std::optional<FatalError> failure_;
};

}  // namespace pos::shell::gtk
