#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pos::shell {

// The user's interface language as a language tag ("en-US"), for the pages' preferred language.
// `language_list` is the LANGUAGE variable (a colon-separated priority list that counts only when
// the locale is not "C"); `messages_locale` the locale in force for messages ("de_DE.UTF-8@euro").
// "en-US" when neither names a language: a "C" or unset locale means untranslated messages, which
// are American English.
std::string interface_language(std::string_view language_list,
                               std::string_view messages_locale);

// One locale name as a language tag: encoding and modifier dropped, "_" turned into "-"
// ("pt_BR.UTF-8" -> "pt-BR"); nothing for "C", "POSIX" and names that hold no language.
std::optional<std::string> locale_language_tag(std::string_view locale);

}  // namespace pos::shell
