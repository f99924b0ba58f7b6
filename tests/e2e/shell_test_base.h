#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sandbox/private_namespaces.h"
#include "sandbox/shell_run.h"
#include "sandbox/stand_in_page.h"
#include "sandbox/store_stand_in.h"
#include "sandbox/x_session.h"
#include "sandbox/xvfb_server.h"

namespace pos::e2e {

using namespace std::chrono_literals;

// Generous: ctest runs eight of these side by side, each with its own X server and web engine.
inline constexpr auto WINDOW_TIMEOUT = 60s;

inline constexpr std::string_view PRODUCT_TITLE = "Quorel POS Zozir";
inline constexpr std::string_view START_PATH = "/store/login";

// The test build of the shell, which opens https://store.localhost/store/login.
inline std::filesystem::path shell_program() {
#ifdef STAND_IN_SHELL_PROGRAM
    return STAND_IN_SHELL_PROGRAM;
#else
    return {};
#endif
}

// The options of a run of the shell, on no display yet.
inline sandbox::ShellOptions shell_options() {
    sandbox::ShellOptions options;
    options.program = shell_program();
    return options;
}

// Those options on that X server.
inline sandbox::ShellOptions shell_on(const sandbox::XvfbServer& x,
                                      sandbox::ShellOptions options = shell_options()) {
    options.display = x.display();
    return options;
}

// What most tests start with: an X server of their own, a connection to it, a user's fresh folders,
// and one run of the shell on that server with `options`. The members go in reverse: the run and
// its processes first, then the folders they wrote into, then the X server.
struct ShellOnOwnX {
    explicit ShellOnOwnX(sandbox::ShellOptions options = shell_options(),
                         sandbox::Size screen = sandbox::XvfbServer::DEFAULT_SCREEN)
        : x(screen), session(x.display()), run(shell_on(x, std::move(options)), user) {}

    sandbox::XvfbServer x;
    sandbox::XSession session;
    sandbox::UserFolders user;
    sandbox::ShellRun run;
};

// A test that runs the shell in the process's sandbox. It skips, saying why, where the sandbox
// cannot be entered or the shell is not built in this tree; it never passes without running.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& entered = sandbox::process_sandbox();
        if (!entered) GTEST_SKIP() << "end-to-end sandbox unavailable: " << entered.error();
        if (shell_program().empty()) GTEST_SKIP() << "the shell program is not built in this tree";
        sandbox_ = &*entered;
    }

    const sandbox::Sandbox& sandbox() const { return *sandbox_; }

    // The stand-in serving `html` as the store's login page.
    std::unique_ptr<sandbox::StoreStandIn> start_store(std::string html) const {
        auto store = std::make_unique<sandbox::StoreStandIn>(sandbox());
        store->serve_store_page(START_PATH, std::move(html));
        return store;
    }

private:
    const sandbox::Sandbox* sandbox_ = nullptr;
};

// The shell's first page has loaded (its report) and its window is up.
struct StartedShell {
    sandbox::PageReport load;
    Window window = 0;
};

// Waits for the load report of the start page and then for the shell's window with the product's
// title; nullopt when either does not come (the test then fails with run_details).
inline std::optional<StartedShell> wait_until_started(sandbox::ShellRun& run,
                                                      const sandbox::StoreStandIn& store,
                                                      const sandbox::XSession& session) {
    auto load = store.wait_for_report("load", WINDOW_TIMEOUT);
    if (!load) return std::nullopt;
    const auto window = session.wait_for_window(run.pid(), PRODUCT_TITLE, WINDOW_TIMEOUT);
    if (!window) return std::nullopt;
    return StartedShell{std::move(*load), *window};
}

// What a failed wait prints: the shell's own words and whether it still runs.
inline std::string run_details(sandbox::ShellRun& run) {
    return "shell " + std::string(run.running() ? "still running" : "ended") + "; its standard error:\n" +
           run.standard_error();
}

// Closes the window as a user does and expects the process to end with 0.
inline void close_and_expect_zero(sandbox::ShellRun& run, const sandbox::XSession& session, Window window) {
    session.close_as_user(window);
    const auto status = run.wait_for_exit();
    ASSERT_TRUE(status) << run_details(run);
    EXPECT_EQ(status->code, 0) << sandbox::describe(*status) << "\n" << run.standard_error();
}

}  // namespace pos::e2e
