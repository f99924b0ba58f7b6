#include "shell/theme_choice.h"

#include <algorithm>
#include <cctype>

namespace pos::shell {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool asks_for_dark(const ThemeSignals& signals) {
    if (signals.color_scheme) return *signals.color_scheme == "prefer-dark";
    // Without a desktop-wide setting, a dark variant chosen for the toolkit speaks for the user:
    // the preference itself, or a theme that is a dark variant by name ("Adwaita-dark").
    return signals.prefer_dark_theme || lower(signals.theme_name).ends_with("-dark");
}

}  // namespace

bool is_high_contrast_theme(std::string_view theme_name) {
    return lower(theme_name).starts_with("highcontrast");
}

context::Theme system_theme(const ThemeSignals& signals) {
    if (signals.high_contrast || is_high_contrast_theme(signals.theme_name)) return context::Theme::light;
    return asks_for_dark(signals) ? context::Theme::dark : context::Theme::light;
}

}  // namespace pos::shell
