#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/window_settings.h"

namespace pos::shell {

// The three steps of set-up once the event loop is ready, as the application supplies them.
struct ReadySteps {
    // Makes one window with its web view; the error's text goes into the set-up failure.
    std::function<std::expected<void, std::string>(const context::WindowSettings&)> create_window;
    std::function<void()> prepare_assets;
    std::function<std::expected<void, std::string>()> setup_hook;
};

// Creates every window whose create flag is set, in list order, then prepares the assets, then runs
// the set-up hook. Stops at the first failure and returns its fatal message.
std::expected<void, std::string> run_ready_setup(const std::vector<context::WindowSettings>& windows,
                                                 const ReadySteps& steps);

// "Failed to setup app: " and the failure's text.
std::string setup_failure_message(std::string_view error);

}  // namespace pos::shell
