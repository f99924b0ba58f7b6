/*
 * Runs the set-up that follows the event loop becoming ready, turning the first failing step into
 * the fatal set-up message.
 */
#include "shell/ready_setup.h"

namespace pos::shell {

std::string setup_failure_message(std::string_view error) {
    return "Failed to setup app: " + std::string(error);
}

std::expected<void, std::string> run_ready_setup(const std::vector<context::WindowSettings>& windows,
                                                 const ReadySteps& steps) {
    for (const auto& window : windows) {
        if (!window.create) continue;
        if (auto made = steps.create_window(window); !made)
            return std::unexpected(setup_failure_message(made.error()));
    }
    // Asset preparation cannot fail; it runs only once every flagged window was made, and the hook
    // runs only after it.
    steps.prepare_assets();
    if (auto hooked = steps.setup_hook(); !hooked)
        return std::unexpected(setup_failure_message(hooked.error()));
    return {};
}

}  // namespace pos::shell
