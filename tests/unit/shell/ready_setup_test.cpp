/*
 * Drives run_ready_setup with a Recorder whose callbacks log each step, to check the order:
 * windows marked for creation in list order, then asset preparation, then the setup hook. A
 * failure from a window or from the hook stops the run and comes back prefixed with the setup
 * message.
 */
#include "shell/ready_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pos::shell {
namespace {

using context::WindowSettings;

// Makes window settings with only the label and the create flag set; create defaults to true.
WindowSettings window(std::string label, bool create = true) {
    WindowSettings settings;
    settings.label = std::move(label);
    settings.create = create;
    return settings;
}

// Records the order of the steps; the window named `failing` fails to be made, and a non-empty
// `hook_error` fails the hook.
struct Recorder {
    std::vector<std::string> steps{};
    std::string failing{};
    std::string hook_error{};

    // The callbacks capture this, so the Recorder must outlive the returned ReadySteps, as it does
    // within each test.
    ReadySteps ready() {
        return {
            .create_window = [this](const WindowSettings& settings) -> std::expected<void, std::string> {
                steps.push_back("window " + settings.label);
                if (settings.label == failing) return std::unexpected("no runtime");
                return {};
            },
            .prepare_assets = [this] { steps.push_back("prepare_assets"); },
            .setup_hook = [this]() -> std::expected<void, std::string> {
                steps.push_back("hook");
                if (!hook_error.empty()) return std::unexpected(hook_error);
                return {};
            },
        };
    }
};

TEST(ReadySetup, CreatesTheWindowsToCreateInOrderThenPreparesAssetsThenRunsTheHook) {
    Recorder recorder;
    const auto done =
        run_ready_setup({window("main"), window("hidden", false), window("second")}, recorder.ready());
    EXPECT_TRUE(done.has_value());
    EXPECT_EQ(recorder.steps,
              (std::vector<std::string>{"window main", "window second", "prepare_assets", "hook"}));
}

TEST(ReadySetup, StopsAtAWindowThatCannotBeMadeWithTheSetupMessage) {
    Recorder recorder{.failing = "main"};
    const auto done = run_ready_setup({window("main"), window("second")}, recorder.ready());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), "Failed to setup app: no runtime");
    // Nothing after the failed window runs: not the second window, the assets or the hook.
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"window main"}));
}

TEST(ReadySetup, AFailingHookFailsTheSetup) {
    Recorder recorder{.hook_error = "hook broke"};
    const auto done = run_ready_setup({window("main")}, recorder.ready());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), "Failed to setup app: hook broke");
}

}  // namespace
}  // namespace pos::shell
