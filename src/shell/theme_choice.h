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
    // The user's own preference for the toolkit's dark variants, and the name of the user's toolkit
    // theme; they decide only when the desktop states no colour-scheme preference ("default", or no
    // such setting at all).
    bool prefer_dark_theme = false;
    std::string theme_name{};
    // The desktop's high-contrast switch.
    bool high_contrast = false;
};

// The window's theme when the configuration leaves it to the system: dark when the desktop asks
// for dark, except under high contrast, which keeps light.
context::Theme system_theme(const ThemeSignals& signals);

// Whether a toolkit theme is a dark variant by its name ("Adwaita-dark", "Arc-Dark", "Adwaita:dark"),
// as the web engine also judges it.
bool is_dark_theme_name(std::string_view theme_name);

// The light theme to draw with in place of a toolkit theme that is a dark variant by name: its name
// without the dark suffix ("Adwaita-dark" gives "Adwaita"). nullopt for any other name, which
// follows the dark-variant preference by itself.
std::optional<std::string> light_theme_for(std::string_view theme_name);

// Whether a toolkit theme name is one of the high-contrast themes ("HighContrast",
// "HighContrastInverse").
bool is_high_contrast_theme(std::string_view theme_name);

}  // namespace pos::shell
