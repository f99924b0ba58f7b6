// The window as the user sees it on the screen: title, class, inner and minimum size, place, icon,
// the scale factor, and the store page filling it.

#include <gmock/gmock.h>

#include "e2e/support/screenshot.h"
#include "shell_test_base.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

struct PlacementCase {
    const char* name;
    Size screen;
    int scale;
    // Expected, in physical pixels: the inner size, the minimum size, and the inner area's place.
    Size inner;
    Size minimum;
    int x;
    int y;
};

class ShellWindowPlacement : public ShellTest, public ::testing::WithParamInterface<PlacementCase> {};

// Without a window manager there is no frame, so the place is the centring formula on the whole
// screen: (screen - window) / 2, truncated toward zero, and negative when the window is larger
// than the screen (it is not moved into the screen).
TEST_P(ShellWindowPlacement, HasTheProductTitleClassSizeMinimumPlaceAndIcon) {
    const auto& expected = GetParam();
    auto store = start_store(stand_in_page(load_beacon_script()));
    auto options = shell_options();
    if (expected.scale != 1) options.extra_environment = {"GDK_SCALE=" + std::to_string(expected.scale)};
    ShellOnOwnX shell(options, expected.screen);

    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    const auto window = started->window;

    EXPECT_EQ(shell.session.title(window), PRODUCT_TITLE);
    // The class that the installed desktop entry names (StartupWMClass), so that a dock ties this
    // window to the entry.
    EXPECT_EQ(shell.session.window_class(window).instance, WINDOW_CLASS);
    const auto geometry = shell.session.geometry(window);
    EXPECT_EQ((Size{geometry.width, geometry.height}), expected.inner);
    EXPECT_EQ(geometry.x, expected.x);
    EXPECT_EQ(geometry.y, expected.y);
    EXPECT_EQ(shell.session.minimum_size(window), expected.minimum);
    // _NET_WM_ICON holds width, height and width × height pixels, for one size or more.
    EXPECT_GT(shell.session.icon_property_length(window), 2u);

    close_and_expect_zero(shell.run, shell.session, window);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ShellWindowPlacement,
    ::testing::Values(
        // (1920 - 1366) / 2 = 277, (1080 - 900) / 2 = 90
        PlacementCase{"FullHd", {1920, 1080}, 1, {1366, 900}, {1024, 700}, 277, 90},
        // (1279 - 1366) / 2 = -43.5 → -43, (719 - 900) / 2 = -90.5 → -90: toward zero, not down
        PlacementCase{"SmallerThanTheWindow", {1279, 719}, 1, {1366, 900}, {1024, 700}, -43, -90},
        // Scale 2: 2732 × 1800 physical; (3840 - 2732) / 2 = 554, (2160 - 1800) / 2 = 180
        PlacementCase{"ScaleTwo", {3840, 2160}, 2, {2732, 1800}, {2048, 1400}, 554, 180}),
    [](const auto& info) { return std::string(info.param.name); });

// A screenshot of the window shows the stand-in page's colour over the whole inner area: the page
// rendered, and nothing of the shell's own (menu bar, status bar, border) takes room from it.
class ShellWindow : public ShellTest {};

TEST_F(ShellWindow, ScreenshotShowsTheStorePageFillingTheWindow) {
    auto store = start_store(stand_in_page(load_beacon_script()));
    ShellOnOwnX shell;
    const auto started = wait_until_started(shell.run, *store, shell.session);
    ASSERT_TRUE(started) << run_details(shell.run);
    sandbox::TempDir shots("pos-e2e-shot");
    const auto png = shots.path() / "window.png";
    const auto count =
        wait_for_colour(shell.x.display(), started->window, PAGE_COLOUR, 0.99, png, WINDOW_TIMEOUT);
    EXPECT_EQ(count.total, 1366u * 900u);
    EXPECT_GE(count.matching, count.total * 99 / 100)
        << "page colour in " << count.matching << " of " << count.total << " pixels";

    close_and_expect_zero(shell.run, shell.session, started->window);
}

}  // namespace
}  // namespace pos::e2e
