/*
 * Keeps the first fatal error that an event handler raised, ends the toolkit's loop, and throws
 * the error again once the loop has returned.
 */
#include "shell/gtk/failure_hold.h"

#include <gtk/gtk.h>

namespace pos::shell::gtk {

void FailureHold::hold_unreported(std::string message, std::source_location where) noexcept {
    try {
        write_fatal_report(message, where);
        hold(FatalError(std::move(message)));
    } catch (...) {
        hold(FatalError("unknown failure in an event handler"));
    }
}

void FailureHold::hold(FatalError failure) noexcept {
    if (failure_) return;
    failure_.emplace(std::move(failure));
    gtk_main_quit();
}

void FailureHold::raise_held() {
    if (failure_) throw std::move(*failure_);
}

}  // namespace pos::shell::gtk
