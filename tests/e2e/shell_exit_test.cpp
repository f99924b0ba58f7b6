// How the shell's process ends, as the user or the starting program sees it: exit code 0 when the
// user closes the window, 101 with the fatal report when there is no display or no web runtime,
// whether standard error is connected or closed, and whatever the command line holds.

#include <X11/keysym.h>
#include <gmock/gmock.h>

#include "sandbox/child_process.h"
#include "shell/start_up.h"
#include "shell_test_base.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::string_view MAIN_THREAD_REPORT = R"(fatal error in thread 'main' \(id [0-9]+\))";

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
};

class ShellClosedByTheUser : public ShellTest, public ::testing::WithParamInterface<ArgumentsCase> {};

// The program reads no argument: options that GTK or GApplication would act on (another display,
// help, version) change nothing, and an address is not opened.
TEST_P(ShellClosedByTheUser, OpensTheStoreLoginPageAndEndsWithZero) {
    auto store = start_store(stand_in_page(load_beacon_script()));
    auto options = shell_options();
    options.arguments = GetParam().arguments;
    ShellOnOwnX shell(options);

    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    const auto first = store->wait_for_request([](const HttpRequest& r) { return r.method == "GET"; }, 0ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->host, StoreStandIn::STORE_HOST);
    EXPECT_EQ(first->path, START_PATH);
    EXPECT_EQ(started->load.text("href"), "https://store.localhost/store/login");
    for (const auto& request : store->requests()) EXPECT_EQ(request.host, StoreStandIn::STORE_HOST);
    EXPECT_EQ(shell.session.windows_of(shell.run.pid()).size(), 1u);

    close_and_expect_zero(shell.run, shell.session, started->window);
    EXPECT_THAT(shell.run.standard_error(), Not(HasSubstr("fatal error")));
    EXPECT_THAT(shell.run.standard_output(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, ShellClosedByTheUser,
                         ::testing::Values(ArgumentsCase{"None", {}},
                                           ArgumentsCase{
                                               "ThatToolkitsWouldRead",
                                               {"--help", "--display=:99", "--version", "--gtk-debug=all",
                                                "--sync", "https://other.localhost/elsewhere"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StandardErrorCase {
    const char* name;
    bool closed;
};

const auto STANDARD_ERROR_CASES =
    ::testing::Values(StandardErrorCase{"Connected", false}, StandardErrorCase{"Closed", true});
const auto STANDARD_ERROR_NAME = [](const auto& info) { return std::string(info.param.name); };

class ShellWithoutDisplay : public ShellTest, public ::testing::WithParamInterface<StandardErrorCase> {};

// Neither an X display nor a Wayland one (and no Wayland socket in the runtime folder): the
// application cannot be built.
TEST_P(ShellWithoutDisplay, EndsWith101AndTheReportOfThreadMain) {
    UserFolders user;
    auto options = shell_options();
    options.arguments = {"--display=:0"};
    options.close_standard_error = GetParam().closed;
    ShellRun run(options, user);

    const auto status = run.wait_for_exit();
    ASSERT_TRUE(status) << run_details(run);
    EXPECT_EQ(status->code, 101) << describe(*status) << "\n" << run.standard_error();
    if (GetParam().closed) {
        EXPECT_THAT(run.standard_error(), IsEmpty());
    } else {
        EXPECT_THAT(run.standard_error(), ContainsRegex(MAIN_THREAD_REPORT));
        EXPECT_THAT(run.standard_error(), HasSubstr(std::string(shell::APPLICATION_RUN_FAILED) + ": "));
    }
}

INSTANTIATE_TEST_SUITE_P(StandardError, ShellWithoutDisplay, STANDARD_ERROR_CASES, STANDARD_ERROR_NAME);

class ShellWithoutWebRuntime : public ShellTest, public ::testing::WithParamInterface<StandardErrorCase> {};

// WebKit looks for its web process where WEBKIT_EXEC_PATH says: an empty folder has none. The
// "Error" dialog comes up, nothing is asked of the store, and Escape ends the process with 101.
TEST_P(ShellWithoutWebRuntime, ShowsTheErrorDialogAndEndsWith101WhenItIsDismissed) {
    auto store = start_store(stand_in_page(load_beacon_script()));
    sandbox::TempDir empty("pos-e2e-no-runtime");
    auto options = shell_options();
    options.extra_environment = {"WEBKIT_EXEC_PATH=" + empty.path().string()};
    options.close_standard_error = GetParam().closed;
    ShellOnOwnX shell(options);

    const auto dialog = shell.session.wait_for_window(shell.run.pid(), "Error", WINDOW_TIMEOUT);
    ASSERT_TRUE(dialog) << run_details(shell.run);
    EXPECT_TRUE(shell.run.running());
    EXPECT_THAT(store->requests(), IsEmpty());

    shell.session.press_key(*dialog, XK_Escape);
    const auto status = shell.run.wait_for_exit();
    ASSERT_TRUE(status) << run_details(shell.run);
    EXPECT_EQ(status->code, 101) << describe(*status) << "\n" << shell.run.standard_error();
    EXPECT_THAT(store->requests(), IsEmpty());
    if (GetParam().closed) {
        EXPECT_THAT(shell.run.standard_error(), IsEmpty());
    } else {
        EXPECT_THAT(shell.run.standard_error(), ContainsRegex(MAIN_THREAD_REPORT));
        EXPECT_THAT(
            shell.run.standard_error(),
            HasSubstr("Failed to setup app: Could not find the webview runtime, make sure it is installed"));
    }
}

INSTANTIATE_TEST_SUITE_P(StandardError, ShellWithoutWebRuntime, STANDARD_ERROR_CASES, STANDARD_ERROR_NAME);

}  // namespace
}  // namespace pos::e2e
