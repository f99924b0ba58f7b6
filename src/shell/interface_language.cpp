#include "shell/interface_language.h"

#include <algorithm>
#include <cctype>

namespace pos::shell {
namespace {

bool is_language_text(std::string_view text) {
    return !text.empty() &&
           std::ranges::all_of(text, [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

std::optional<std::string> locale_language_tag(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    std::string tag(locale);
    std::ranges::replace(tag, '_', '-');
    if (!is_language_text(tag) || !std::isalpha(static_cast<unsigned char>(tag.front()))) return std::nullopt;
    return tag;
}

std::string interface_language(std::string_view language_list, std::string_view messages_locale) {
    const auto from_locale = locale_language_tag(messages_locale);
    if (!from_locale) return "en-US";  // the "C" locale turns LANGUAGE off as well
    const std::string_view first = language_list.substr(0, language_list.find(':'));
    if (auto from_list = locale_language_tag(first)) return *from_list;
    return *from_locale;
}

}  // namespace pos::shell
