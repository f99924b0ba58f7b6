#include "shell/interface_language.h"

#include <algorithm>
#include <cctype>

namespace pos::shell {
namespace {

constexpr std::string_view UNTRANSLATED = "en-US";

bool is_language_text(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::string_view without_encoding_and_modifier(std::string_view locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

bool is_c_locale(std::string_view locale) {
    const auto base = without_encoding_and_modifier(locale);
    return base == "C" || base == "POSIX";
}

}  // namespace

std::optional<std::string> locale_language_tag(std::string_view locale) {
    locale = without_encoding_and_modifier(locale);
    if (locale.empty() || is_c_locale(locale)) return std::nullopt;
    std::string tag(locale);
    std::ranges::replace(tag, '_', '-');
    if (!is_language_text(tag) || !std::isalpha(static_cast<unsigned char>(tag.front()))) return std::nullopt;
    return tag;
}

std::string interface_language(std::string_view messages_locale,
                               std::span<const std::string_view> language_names) {
    auto from_locale = locale_language_tag(messages_locale);
    // GLib's list follows LANGUAGE under the C locale too; the C library does not, and neither do we.
    if (!from_locale) return std::string(UNTRANSLATED);
    for (const auto name : language_names) {
        // GLib ends the list with "C"; as an entry of LANGUAGE it stops the search for catalogues.
        if (is_c_locale(name)) return std::string(UNTRANSLATED);
        if (auto tag = locale_language_tag(name)) return *tag;
    }
    return *std::move(from_locale);
}

}  // namespace pos::shell
