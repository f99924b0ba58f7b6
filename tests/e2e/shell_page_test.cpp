// What the store page sees inside the shell and what it can do to the window: the start scripts'
// values, the preferred language, window.open, window.close, and browsing data that outlives the
// process.

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/screenshot.h"
#include "e2e/support/xdnd_drop.h"
#include "shell_test_base.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Optional;

using ShellPage = ShellTest;

// The page reads the values that the shell's start scripts define, before its own scripts run.
TEST_F(ShellPage, SeesTheDesktopFlagTheLabelsAndThePathSeparators) {
    auto store = start_store(stand_in_page(load_beacon_script()));
    ShellOnOwnX shell;
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    const auto& load = started->load;
    EXPECT_THAT(load.json("isDesktopShell"), Optional(std::string("true")));
    EXPECT_THAT(load.json("isDesktopShellProperty"),
                Optional(std::string(R"({"writable":false,"configurable":false})")));
    EXPECT_THAT(load.text("bridgeType"), Optional(std::string("object")));
    EXPECT_THAT(load.text("windowLabel"), Optional(std::string("main")));
    EXPECT_THAT(load.text("webviewLabel"), Optional(std::string("main")));
    EXPECT_THAT(load.json("path"), Optional(std::string(R"({"sep":"/","delimiter":":"})")));
    EXPECT_THAT(load.json("pathProperty"),
                Optional(std::string(R"({"writable":false,"configurable":false})")));

    close_and_expect_zero(shell.run, shell.session, started->window);
}

struct LanguageCase {
    const char* name;
    // Added to the run's environment, whose LANG is C.UTF-8.
    std::vector<std::string> environment;
    const char* expected;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class ShellPageLanguage : public ShellTest, public ::testing::WithParamInterface<LanguageCase> {};

// The page's preferred language is the user's, from the locale variables, in the request's
// Accept-Language as in navigator.language.
TEST_P(ShellPageLanguage, IsTheUsersLanguage) {
    const auto& c = GetParam();
    auto store = start_store(stand_in_page(R"js(
window.addEventListener('load', () => {
  report('load', {language: navigator.language, languages: navigator.languages});
});
)js"));
    auto options = shell_options();
    options.extra_environment = c.environment;
    ShellOnOwnX shell(options);
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    EXPECT_THAT(started->load.text("language"), Optional(std::string(c.expected)));
    EXPECT_THAT(started->load.json("languages"), Optional("[\"" + std::string(c.expected) + "\"]"));
    const auto request = store->wait_for_request(StoreStandIn::STORE_HOST, START_PATH, 0ms);
    ASSERT_TRUE(request);
    EXPECT_THAT(request->header("Accept-Language"), Optional(std::string(c.expected)));
    close_and_expect_zero(shell.run, shell.session, started->window);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ShellPageLanguage,
    ::testing::Values(
        LanguageCase{"c_locale", {}, "en-US"},
        // Not generated on the test machines (`locale -a`): the C library falls back to "C" for
        // it, the user's language must not.
        LanguageCase{"locale_not_generated", {"LANG=de_DE.UTF-8"}, "de-DE"},
        LanguageCase{"language_list_over_the_locale", {"LANGUAGE=pt_BR:de", "LANG=de_DE.UTF-8"}, "pt-BR"},
        LanguageCase{"c_locale_ignores_the_language_list", {"LANGUAGE=de"}, "en-US"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a user's click behind it (so the engine's pop-up rule does not refuse it first),
// window.open and a link to a new window open nothing: window.open gives null, no second window
// appears and the other site is never asked for.
TEST_F(ShellPage, WindowOpenAndNewWindowLinksOpenNothing) {
    auto store = start_store(stand_in_page(std::string(load_beacon_script()) + R"js(
document.addEventListener('click', () => {
  const opened = window.open('https://other.localhost/popup', '_blank');
  const link = document.createElement('a');
  link.href = 'https://other.localhost/linked';
  link.target = '_blank';
  document.body.append(link);
  link.click();
  report('opened', {isNull: opened === null, href: location.href});
});
)js"));
    ShellOnOwnX shell;
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);

    shell.session.click(started->window, 683, 450);
    const auto opened = store->wait_for_report("opened", WINDOW_TIMEOUT);
    ASSERT_TRUE(opened) << run_details(shell.run);
    EXPECT_THAT(opened->json("isNull"), Optional(std::string("true")));
    EXPECT_EQ(opened->text("page"), started->load.text("page"));
    EXPECT_EQ(opened->text("href"), "https://store.localhost/store/login");

    // Nothing can announce that something did not happen: give a new window the time to ask for
    // its page (a few seconds), then look.
    const auto other = store->wait_for_request(
        [](const HttpRequest& request) { return request.host != StoreStandIn::STORE_HOST; }, 5s);
    EXPECT_FALSE(other) << "asked for " << other->host << other->path;
    EXPECT_EQ(shell.session.windows_of(shell.run.pid()).size(), 1u);
    close_and_expect_zero(shell.run, shell.session, started->window);
}

// window.close() in the page takes the web view away; the window stays, empty, and the process
// lives on until the user closes the window.
TEST_F(ShellPage, WindowCloseEmptiesTheWindowAndTheProcessLivesUntilTheUserClosesIt) {
    auto store = start_store(stand_in_page(std::string(load_beacon_script()) + R"js(
document.addEventListener('click', () => { report('closing').finally(() => window.close()); });
)js"));
    ShellOnOwnX shell;
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    sandbox::TempDir shots("pos-e2e-shot");
    const auto png = shots.path() / "window.png";
    const auto shown =
        wait_for_colour(shell.x.display(), started->window, PAGE_COLOUR, 0.99, png, WINDOW_TIMEOUT);
    ASSERT_GE(shown.matching, shown.total * 99 / 100);

    shell.session.click(started->window, 683, 450);
    ASSERT_TRUE(store->wait_for_report("closing", WINDOW_TIMEOUT)) << run_details(shell.run);
    const auto emptied =
        wait_for_colour_gone(shell.x.display(), started->window, PAGE_COLOUR, 0.0, png, WINDOW_TIMEOUT);
    EXPECT_EQ(emptied.matching, 0u) << "the page still shows in " << emptied.matching << " pixels";

    EXPECT_TRUE(shell.run.running());
    EXPECT_TRUE(shell.session.viewable(started->window));
    EXPECT_EQ(shell.session.title(started->window), PRODUCT_TITLE);
    close_and_expect_zero(shell.run, shell.session, started->window);
}

// Browsing data lives in the user's data folder: a cookie that the store set, and the page's
// local storage, are there again when the shell starts the next time.
TEST_F(ShellPage, CookiesAndSiteStorageSurviveARestart) {
    auto store = std::make_unique<StoreStandIn>(sandbox());
    Response login;
    login.body = stand_in_page(R"js(
window.addEventListener('load', () => {
  const stored = localStorage.getItem('till');
  localStorage.setItem('till', 'kept');
  report('load', {cookie: document.cookie, stored});
});
)js");
    login.headers = {{"Set-Cookie", "session=e2e-cookie; Max-Age=86400; Path=/; Secure; SameSite=Lax"}};
    store->serve(StoreStandIn::STORE_HOST, START_PATH, login);
    XvfbServer x;
    XSession session(x.display());
    UserFolders user;

    {
        ShellRun first(shell_on(x), user);
        const auto started = wait_until_started(first, *store, session);
        ASSERT_TRUE(started) << run_details(first);
        const auto request = store->wait_for_request(StoreStandIn::STORE_HOST, START_PATH, 0ms);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->header("Cookie"), std::nullopt);
        EXPECT_THAT(started->load.json("stored"), Optional(std::string("null")));
        close_and_expect_zero(first, session, started->window);
    }
    EXPECT_TRUE(std::filesystem::is_directory(user.data_home() / APP_IDENTIFIER))
        << "no data folder " << (user.data_home() / APP_IDENTIFIER);

    store->clear_records();
    ShellRun second(shell_on(x), user);
    const auto started = wait_until_started(second, *store, session);
    ASSERT_TRUE(started) << run_details(second);
    const auto request = store->wait_for_request(StoreStandIn::STORE_HOST, START_PATH, 0ms);
    ASSERT_TRUE(request);
    EXPECT_THAT(request->header("Cookie").value_or(""), HasSubstr("session=e2e-cookie"));
    EXPECT_THAT(started->load.text("stored"), Optional(std::string("kept")));
    close_and_expect_zero(second, session, started->window);
}

// A file dragged from another program and dropped on the page reaches neither the page nor the web
// engine: the page sees no drag events, nothing is uploaded, nothing navigates. Whatever the shell
// does with the drop itself (its own notification) is not the page's business.
TEST_F(ShellPage, ADroppedFileLeavesThePageUnchanged) {
    auto store = start_store(stand_in_page(std::string(load_beacon_script()) + R"js(
const seen = [];
for (const type of ['dragenter', 'dragover', 'dragleave', 'drop']) {
  document.addEventListener(type, () => {
    if (!seen.includes(type)) { seen.push(type); report('drag-event', {type}); }
  });
}
document.addEventListener('click', () => report('alive', {href: location.href, seen}));
)js"));
    ShellOnOwnX shell;
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    sandbox::TempDir files("pos-e2e-drop");
    const auto file = files.write_file("receipt.txt", "a file from the desktop\n");
    const auto outcome =
        drag_files_onto(shell.session, started->window, 683, 450, {"file://" + file.string()}, 30s);
    // The drop happened: the window took it, as its own, and finished it.
    EXPECT_TRUE(outcome.target_aware);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.finished);

    // A click after the drop: the same document answers, at the same address, having seen no drag.
    shell.session.click(started->window, 683, 450);
    const auto alive = store->wait_for_report("alive", WINDOW_TIMEOUT);
    ASSERT_TRUE(alive) << "the page no longer answers after the drop\n" << run_details(shell.run);
    EXPECT_EQ(alive->text("page"), started->load.text("page"));
    EXPECT_EQ(alive->text("href"), "https://store.localhost/store/login");
    EXPECT_THAT(alive->json("seen"), Optional(std::string("[]")));
    for (const auto& request : store->requests()) {
        EXPECT_TRUE(request.path == START_PATH || request.path == "/report") << request.method << " " << request.path;
        EXPECT_THAT(request.body, Not(HasSubstr("a file from the desktop")));
    }
    EXPECT_EQ(shell.session.windows_of(shell.run.pid()).size(), 1u);
    close_and_expect_zero(shell.run, shell.session, started->window);
}

}  // namespace
}  // namespace pos::e2e
