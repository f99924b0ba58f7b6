#include "shell/theme_choice.h"

#include <algorithm>

#include "support/ascii_case.h"

namespace pos::shell {
namespace {

// The suffixes by which a toolkit theme's name marks its dark variant.
constexpr std::string_view DARK_SUFFIXES[] = {"-dark", ":dark"};
constexpr std::size_t DARK_SUFFIX_LENGTH = 5;

bool asks_for_dark(const ThemeSignals& signals) {
    if (signals.color_scheme == "prefer-dark") return true;
    if (signals.color_scheme == "prefer-light") return false;
    // The desktop states no preference ("default" is what desktops that never touch the setting
    // leave there): a dark variant chosen for the toolkit speaks for the user, either the
    // preference itself or a theme that is a dark variant by name.
    return signals.prefer_dark_theme || is_dark_theme_name(signals.theme_name);
}

}  // namespace

bool is_dark_theme_name(std::string_view theme_name) {
    const auto name = support::to_ascii_lower(theme_name);
    return std::ranges::any_of(DARK_SUFFIXES,
                               [&](std::string_view suffix) { return name.ends_with(suffix); });
}

std::optional<std::string> light_theme_for(std::string_view theme_name) {
    if (!is_dark_theme_name(theme_name) || theme_name.size() == DARK_SUFFIX_LENGTH) return std::nullopt;
    return std::string(theme_name.substr(0, theme_name.size() - DARK_SUFFIX_LENGTH));
}

bool is_high_contrast_theme(std::string_view theme_name) {
    return support::to_ascii_lower(theme_name).starts_with("highcontrast");
}

context::Theme system_theme(const ThemeSignals& signals) {
    if (signals.high_contrast || is_high_contrast_theme(signals.theme_name)) return context::Theme::light;
    return asks_for_dark(signals) ? context::Theme::dark : context::Theme::light;
}

}  // namespace pos::shell
