#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/window_settings.h"

namespace pos::shell {

// What the desktop says about light and dark, as read from its settings.
struct ThemeSignals {
    // The desktop's colour-scheme setting ("default", "prefer-dark", "prefer-light"), when the
    // desktop has one.
    std::optional<std::string> color_scheme{};
    // The toolkit's own preference for dark variants, and the name of its theme; they decide only
    // when the desktop has no colour-scheme setting.
    bool prefer_dark_theme = false;
    std::string theme_name{};
    // The desktop's high-contrast switch.
    bool high_contrast = false;
};

// The window's theme when the configuration leaves it to the system: dark when the desktop asks
// for dark, except under high contrast, which keeps light.
context::Theme system_theme(const ThemeSignals& signals);

// Whether a toolkit theme name is one of the high-contrast themes ("HighContrast",
// "HighContrastInverse").
bool is_high_contrast_theme(std::string_view theme_name);

}  // namespace pos::shell
