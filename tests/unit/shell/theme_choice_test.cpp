#include "shell/theme_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pos::shell {
namespace {

using context::Theme;

struct ThemeCase {
    std::string name;
    ThemeSignals signals;
    Theme expected;
};

void PrintTo(const ThemeCase& c, std::ostream* out) { *out << c.name; }

class SystemTheme : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(SystemTheme, FollowsTheDesktop) { EXPECT_EQ(system_theme(GetParam().signals), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemTheme,
    ::testing::Values(
        ThemeCase{"desktop_prefers_dark", {.color_scheme = "prefer-dark"}, Theme::dark},
        ThemeCase{"desktop_default_is_light", {.color_scheme = "default"}, Theme::light},
        ThemeCase{"desktop_prefers_light", {.color_scheme = "prefer-light"}, Theme::light},
        // The desktop's setting, when there is one, outweighs the toolkit's preference.
        ThemeCase{"desktop_setting_outweighs_toolkit",
                  {.color_scheme = "default", .prefer_dark_theme = true, .theme_name = "Adwaita-dark"},
                  Theme::light},
        ThemeCase{"desktop_dark_with_light_toolkit_theme",
                  {.color_scheme = "prefer-dark", .theme_name = "Adwaita"},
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
        ThemeCase{"high_contrast_keeps_light_without_desktop_setting",
                  {.prefer_dark_theme = true, .high_contrast = true},
                  Theme::light}),
    [](const auto& info) { return info.param.name; });

TEST(HighContrastTheme, IsRecognisedByName) {
    EXPECT_TRUE(is_high_contrast_theme("HighContrast"));
    EXPECT_TRUE(is_high_contrast_theme("HighContrastInverse"));
    EXPECT_TRUE(is_high_contrast_theme("highcontrast"));
    EXPECT_FALSE(is_high_contrast_theme("Adwaita"));
    EXPECT_FALSE(is_high_contrast_theme("MyHighContrast"));
    EXPECT_FALSE(is_high_contrast_theme(""));
}

}  // namespace
}  // namespace pos::shell
