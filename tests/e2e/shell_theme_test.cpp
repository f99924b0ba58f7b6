// The window's light or dark theme as the desktop's settings decide it, at start and while the
// window is open: the window's frame variant and what the store page's colour-scheme media query
// reports. The settings are the user's own, in GLib's key-file settings store under the test's
// config folder; GLib watches that file, so rewriting it is a live change of the desktop setting.

#include <gmock/gmock.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "shell_test_base.h"

namespace pos::e2e {

// The stand-in shop that every test here runs the shell in.
using namespace sandbox;

namespace {

using ::testing::Optional;

constexpr std::string_view DARK_SCHEME = "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n";
constexpr std::string_view LIGHT_SCHEME = "[org/gnome/desktop/interface]\ncolor-scheme='prefer-light'\n";
constexpr std::string_view DEFAULT_SCHEME = "[org/gnome/desktop/interface]\ncolor-scheme='default'\n";
constexpr std::string_view DARK_SCHEME_HIGH_CONTRAST =
    "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n\n"
    "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n";
constexpr std::string_view HIGH_CONTRAST = "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n";
// No setting at all: the schemas' defaults.
constexpr std::string_view NOTHING_SET = "";

// A toolkit theme that is the dark variant of another by its name, as a user picks it on a desktop
// that leaves the colour-scheme setting alone.
constexpr std::string_view DARK_TOOLKIT_THEME = "Adwaita-dark";

struct ThemeCase {
    const char* name;
    std::string_view settings;
    bool dark;
    // The user's toolkit theme (in the toolkit's own settings file); the toolkit's default when
    // empty.
    std::string_view toolkit_theme{};
    // The settings written while the window is open, and the theme that the window and the page
    // then have; absent for the cases that only look at the start.
    std::optional<std::string_view> later_settings{};
    bool later_dark = false;
};

// The page reports the media query as its first script saw it, at load, and at every change.
constexpr std::string_view SCHEME_REPORTER = R"js(
const darkQuery = matchMedia('(prefers-color-scheme: dark)');
const darkAtFirstScript = darkQuery.matches;
window.addEventListener('load', () => report('load', {darkAtFirstScript, dark: darkQuery.matches}));
darkQuery.addEventListener('change', (event) => report('scheme', {dark: event.matches}));
)js";

std::filesystem::path settings_file(const UserFolders& user) {
    return user.home() / ".config/glib-2.0/settings/keyfile";
}

// Replaces the settings file as a settings editor does: a new file renamed over the old one, so
// that the reader never sees half of it.
void write_settings(const UserFolders& user, std::string_view settings) {
    const auto file = settings_file(user);
    std::filesystem::create_directories(file.parent_path());
    const auto next = file.parent_path() / "keyfile.next";
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << settings;
        ASSERT_TRUE(out.flush()) << "cannot write " << next;
    }
    std::filesystem::rename(next, file);
}

void write_toolkit_theme(const UserFolders& user, std::string_view theme_name) {
    const auto file = user.home() / ".config/gtk-3.0/settings.ini";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Settings]\ngtk-theme-name=" << theme_name << "\n";
    ASSERT_TRUE(out.flush()) << "cannot write " << file;
}

// The theme variant that the toolkit announces on its top-level X window, which a window manager
// draws the frame by: "dark" for the dark variant, empty (or no property) for the normal one.
std::string theme_variant(const XSession& session, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(session.display(), window, session.atom("_GTK_THEME_VARIANT"), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data);
    std::string value;
    if (status == Success && type != None && format == 8 && data)
        value = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return value;
}

std::string variant_of(bool dark) { return dark ? "dark" : ""; }

std::string json_bool(bool value) { return value ? "true" : "false"; }

void PrintTo(const ThemeCase& theme_case, std::ostream* out) { *out << theme_case.name; }

class ShellTheme : public ShellTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ShellTheme, WindowAndPageFollowTheDesktopSetting) {
    const auto& expected = GetParam();
    auto store = start_store(stand_in_page(SCHEME_REPORTER));
    XvfbServer x;
    XSession session(x.display());
    UserFolders user;
    ASSERT_NO_FATAL_FAILURE(write_settings(user, expected.settings));
    if (!expected.toolkit_theme.empty()) {
        ASSERT_NO_FATAL_FAILURE(write_toolkit_theme(user, expected.toolkit_theme));
    }
    auto options = shell_on(x);
    options.extra_environment = {"GSETTINGS_BACKEND=keyfile"};
    ShellRun run(options, user);

    const auto started = wait_until_started(run, *store, session);
    ASSERT_TRUE(started) << run_details(run);
    const auto window = started->window;
    // The web view has the window's scheme before the page's first script runs.
    EXPECT_THAT(started->load.json("darkAtFirstScript"), Optional(json_bool(expected.dark)));
    EXPECT_THAT(started->load.json("dark"), Optional(json_bool(expected.dark)));
    EXPECT_EQ(theme_variant(session, window), variant_of(expected.dark));

    if (expected.later_settings) {
        ASSERT_NO_FATAL_FAILURE(write_settings(user, *expected.later_settings));
        // The page hears of the change without reloading.
        const auto changed = store->wait_for_report("scheme", WINDOW_TIMEOUT);
        ASSERT_TRUE(changed) << "the page saw no change of its colour scheme\n" << run_details(run);
        EXPECT_THAT(changed->json("dark"), Optional(json_bool(expected.later_dark)));
        EXPECT_EQ(changed->text("page"), started->load.text("page"));
        EXPECT_TRUE(session.wait_until(
            [&] { return theme_variant(session, window) == variant_of(expected.later_dark); },
            WINDOW_TIMEOUT))
            << "the window's theme variant stayed " << '"' << theme_variant(session, window) << '"';
    }

    // Every report came from the same document; the page heard of no change of its scheme but for
    // the one of the settings, and the last it heard of is where the settings end.
    std::optional<std::string> last_change;
    for (const auto& report : store->reports()) {
        EXPECT_EQ(report.text("page"), started->load.text("page")) << "the page reloaded";
        if (report.kind() == "scheme") last_change = report.json("dark");
    }
    if (expected.later_settings) {
        EXPECT_THAT(last_change, Optional(json_bool(expected.later_dark)));
    } else {
        EXPECT_EQ(last_change, std::nullopt) << "the page's scheme changed without a change of the settings";
    }

    close_and_expect_zero(run, session, window);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Settings, ShellTheme,
    ::testing::Values(
        ThemeCase{.name = "DarkSchemeStartsDark", .settings = DARK_SCHEME, .dark = true},
        ThemeCase{.name = "NoSettingStartsLight", .settings = NOTHING_SET, .dark = false},
        ThemeCase{.name = "LightSchemeStartsLight", .settings = LIGHT_SCHEME, .dark = false},
        // High contrast keeps light whatever the colour scheme asks for.
        ThemeCase{.name = "HighContrastKeepsADarkSchemeLight", .settings = DARK_SCHEME_HIGH_CONTRAST,
                  .dark = false},
        ThemeCase{.name = "SwitchedToDarkWhileOpen", .settings = DEFAULT_SCHEME, .dark = false,
                  .later_settings = DARK_SCHEME, .later_dark = true},
        ThemeCase{.name = "SwitchedToLightWhileOpen", .settings = DARK_SCHEME, .dark = true,
                  .later_settings = DEFAULT_SCHEME, .later_dark = false},
        ThemeCase{.name = "HighContrastTurnedOnWhileOpenMakesItLight", .settings = DARK_SCHEME, .dark = true,
                  .later_settings = DARK_SCHEME_HIGH_CONTRAST, .later_dark = false},
        // A dark toolkit theme speaks for the user while the desktop states no preference; an
        // explicit light preference or high contrast outweighs it, and the page then sees light
        // too, which the web engine would not by itself for a theme that is dark by name.
        ThemeCase{.name = "DarkToolkitThemeWithoutPreferenceStartsDark", .settings = DEFAULT_SCHEME,
                  .dark = true, .toolkit_theme = DARK_TOOLKIT_THEME},
        ThemeCase{.name = "LightSchemeOutweighsADarkToolkitTheme", .settings = LIGHT_SCHEME, .dark = false,
                  .toolkit_theme = DARK_TOOLKIT_THEME},
        ThemeCase{.name = "HighContrastKeepsADarkToolkitThemeLight", .settings = HIGH_CONTRAST, .dark = false,
                  .toolkit_theme = DARK_TOOLKIT_THEME},
        ThemeCase{.name = "LightSchemeOverADarkToolkitThemeSetWhileOpen", .settings = DEFAULT_SCHEME,
                  .dark = true, .toolkit_theme = DARK_TOOLKIT_THEME, .later_settings = LIGHT_SCHEME,
                  .later_dark = false},
        ThemeCase{.name = "LightSchemeOverADarkToolkitThemeDroppedWhileOpen", .settings = LIGHT_SCHEME,
                  .dark = false, .toolkit_theme = DARK_TOOLKIT_THEME, .later_settings = DEFAULT_SCHEME,
                  .later_dark = true}),
    [](const ::testing::TestParamInfo<ThemeCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace pos::e2e
