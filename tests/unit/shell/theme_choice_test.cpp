/*
 * Checks system_theme, which turns the desktop's colour-scheme setting, the toolkit's dark
 * preference and theme name, and a high-contrast flag into a light or dark theme. It also checks
 * the helpers that recognise high-contrast and dark theme names and find the light theme for a
 * dark one. Each ThemeCase names its signals and the theme expected. The rows set the precedence:
 * high contrast, by switch or by theme name, forces light. An explicit prefer-dark or prefer-light
 * decides next. Otherwise a dark toolkit preference or a dark theme name gives dark.
 */
#include "shell/theme_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace pos::shell {
namespace {

using context::Theme;

// Fields of ThemeSignals left out of a row keep their defaults, which the rows treat as no setting
// at all.
struct ThemeCase {
    std::string name;
    ThemeSignals signals;
    Theme expected;
};

void PrintTo(const ThemeCase& c, std::ostream* out) { *out << c.name; }

class SystemTheme : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(SystemTheme, FollowsTheDesktop) { EXPECT_EQ(system_theme(GetParam().signals), GetParam().expected); }

// Values other than prefer-dark and prefer-light, whether default or unknown, fall through to the
// toolkit signals.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemTheme,
    ::testing::Values(
        ThemeCase{"desktop_prefers_dark", {.color_scheme = "prefer-dark"}, Theme::dark},
        ThemeCase{"desktop_default_is_light", {.color_scheme = "default"}, Theme::light},
        ThemeCase{"desktop_prefers_light", {.color_scheme = "prefer-light"}, Theme::light},
        // An explicit preference of the desktop outweighs the toolkit's.
        ThemeCase{"desktop_light_outweighs_dark_toolkit",
                  {.color_scheme = "prefer-light", .prefer_dark_theme = true, .theme_name = "Adwaita-dark"},
                  Theme::light},
        ThemeCase{"desktop_dark_with_light_toolkit_theme",
                  {.color_scheme = "prefer-dark", .theme_name = "Adwaita"},
                  Theme::dark},
        // "default" states no preference: the toolkit's dark variant, as chosen by the user, decides.
        ThemeCase{"desktop_default_with_dark_toolkit_theme",
                  {.color_scheme = "default", .theme_name = "Adwaita-dark"},
                  Theme::dark},
        ThemeCase{"desktop_default_with_toolkit_dark_preference",
                  {.color_scheme = "default", .prefer_dark_theme = true},
                  Theme::dark},
        ThemeCase{"unknown_desktop_value_states_no_preference",
                  {.color_scheme = "prefer-sepia", .theme_name = "Arc-Dark"},
                  Theme::dark},
        ThemeCase{"no_desktop_setting_toolkit_prefers_dark", {.prefer_dark_theme = true}, Theme::dark},
        ThemeCase{"no_desktop_setting_dark_theme_by_name", {.theme_name = "Adwaita-Dark"}, Theme::dark},
        ThemeCase{"no_desktop_setting_nothing_dark", {.theme_name = "Adwaita"}, Theme::light},
        ThemeCase{"nothing_known_is_light", {}, Theme::light},
        ThemeCase{"high_contrast_switch_keeps_light",
                  {.color_scheme = "prefer-dark", .high_contrast = true},
                  Theme::light},
        ThemeCase{"high_contrast_theme_keeps_light",
                  {.color_scheme = "prefer-dark", .theme_name = "HighContrastInverse"},
                  Theme::light},
        ThemeCase{"high_contrast_keeps_a_dark_toolkit_theme_light",
                  {.color_scheme = "default", .theme_name = "Adwaita-dark", .high_contrast = true},
                  Theme::light},
        ThemeCase{"high_contrast_keeps_light_without_desktop_setting",
                  {.prefer_dark_theme = true, .high_contrast = true},
                  Theme::light}),
    [](const auto& info) { return info.param.name; });

// Per these cases, a name matches when it begins with HighContrast in any letter case; a name
// merely containing it, or an empty name, does not.
TEST(HighContrastTheme, IsRecognisedByName) {
    EXPECT_TRUE(is_high_contrast_theme("HighContrast"));
    EXPECT_TRUE(is_high_contrast_theme("HighContrastInverse"));
    EXPECT_TRUE(is_high_contrast_theme("highcontrast"));
    EXPECT_FALSE(is_high_contrast_theme("Adwaita"));
    EXPECT_FALSE(is_high_contrast_theme("MyHighContrast"));
    EXPECT_FALSE(is_high_contrast_theme(""));
}

// The web engine takes these suffixes for dark, so they must be the ones the light theme undoes.
TEST(DarkThemeName, IsRecognisedBySuffixAndHasItsLightTheme) {
    // One name, whether it counts as dark, and the light theme expected for it, or nullopt where
    // there is none.
    struct NameCase {
        std::string_view name;
        bool dark;
        std::optional<std::string> light;
    };
    // Per the cases, a dark name ends in -dark or :dark in any letter case, and its light theme is
    // the name with that suffix cut off; -darker, or Dark without a separator, does not count.
    for (const auto& [name, dark, light] : {
             NameCase{"Adwaita-dark", true, "Adwaita"},
             NameCase{"Arc-Dark", true, "Arc"},
             NameCase{"Adwaita:dark", true, "Adwaita"},
             NameCase{"Flat-Remix-GTK-Blue-Dark", true, "Flat-Remix-GTK-Blue"},
             NameCase{"Adwaita", false, std::nullopt},
             NameCase{"Darkness", false, std::nullopt},
             NameCase{"Adwaita-darker", false, std::nullopt},
             NameCase{"HighContrast", false, std::nullopt},
             // Nothing is left of the name: there is no light theme to turn to.
             NameCase{"-dark", true, std::nullopt},
             NameCase{"", false, std::nullopt},
         }) {
        // Both helpers are checked on the same name, so a dark verdict and the light theme found
        // for it stay consistent.
        EXPECT_EQ(is_dark_theme_name(name), dark) << name;
        EXPECT_EQ(light_theme_for(name), light) << name;
    }
}

}  // namespace
}  // namespace pos::shell
