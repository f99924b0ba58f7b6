#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pos::shell {

// The user's interface language as a language tag ("en-US"), for the pages' preferred language.
//
// `messages_locale` is the locale that the environment names for messages: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, or empty when none is. `language_names` are the
// user's languages for messages, most wanted first, as GLib lists them: LANGUAGE's entries (else
// that same locale), each followed by its shorter forms, and "C" last.
//
// Only the names count, never whether their locale is generated on this machine: a user whose LANG
// names a locale that the C library lacks still reads the pages in that language.
//
// "en-US" when the locale is "C" or "POSIX" (with any encoding) or nothing is set, even when
// LANGUAGE lists languages: the C library turns that list off under the C locale, and untranslated
// messages are American English. Otherwise the first name that holds a language wins; empty names
// and names that hold no language are passed over, and a "C" in the list means untranslated from
// there on.
std::string interface_language(std::string_view messages_locale,
                               std::span<const std::string_view> language_names);

// One locale name as a language tag: encoding and modifier dropped, "_" turned into "-"
// ("pt_BR.UTF-8" -> "pt-BR"); nothing for "C", "POSIX" and names that hold no language.
std::optional<std::string> locale_language_tag(std::string_view locale);

}  // namespace pos::shell
