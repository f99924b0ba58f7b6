#include "shell/interface_language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pos::shell {
namespace {

struct LanguageCase {
    std::string name;
    // The first of LC_ALL, LC_MESSAGES and LANG that is set.
    std::string_view locale;
    // GLib's list of language names for messages under that environment.
    std::vector<std::string_view> language_names;
    std::string expected;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class InterfaceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(InterfaceLanguage, IsTheUsersLocaleAsATag) {
    const auto& c = GetParam();
    EXPECT_EQ(interface_language(c.locale, c.language_names), c.expected);
}

// The lists are what GLib gives for the environment that each row describes.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceLanguage,
    ::testing::Values(
        LanguageCase{"plain_locale", "en_US.UTF-8", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, "en-US"},
        // LANG=de_DE.UTF-8 where that locale is not generated: the name alone decides.
        LanguageCase{"locale_named_but_not_generated",
                     "de_DE.UTF-8",
                     {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"},
                     "de-DE"},
        LanguageCase{"modifier_dropped",
                     "de_DE.UTF-8@euro",
                     {"de_DE.UTF-8@euro", "de_DE@euro", "de.UTF-8@euro", "de@euro", "de_DE.UTF-8", "de_DE",
                      "de.UTF-8", "de", "C"},
                     "de-DE"},
        LanguageCase{"modifier_without_encoding",
                     "sr_RS@latin",
                     {"sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"},
                     "sr-RS"},
        LanguageCase{"language_only", "fr", {"fr", "C"}, "fr"},
        // LANG=german: GLib resolves the alias, the locale variable itself is not a language tag.
        LanguageCase{"alias_resolved_by_the_list",
                     "german",
                     {"de_DE.ISO-8859-1", "de_DE", "de.ISO-8859-1", "de", "C"},
                     "de-DE"},
        // LANGUAGE=pt_BR:en over LANG=en_US.UTF-8.
        LanguageCase{"language_list_first_entry_wins", "en_US.UTF-8", {"pt_BR", "pt", "en", "C"}, "pt-BR"},
        // LANGUAGE=:de, whose empty entry the C library passes over as well.
        LanguageCase{"empty_entry_passed_over", "en_GB.UTF-8", {"", "de", "C"}, "de"},
        // LANGUAGE=1de:fr.
        LanguageCase{"entry_without_a_language_passed_over", "en_GB.UTF-8", {"1de", "fr", "C"}, "fr"},
        // LANGUAGE=C:de: the C library stops at "C" and translates nothing.
        LanguageCase{"c_entry_stops_the_list", "de_DE.UTF-8", {"C", "de", "C"}, "en-US"},
        LanguageCase{"no_names_leaves_the_locale", "de_AT.UTF-8", {}, "de-AT"},
        LanguageCase{"c_locale_is_untranslated_english", "C", {"C", "C"}, "en-US"},
        LanguageCase{"c_utf8_locale_is_untranslated_english", "C.UTF-8", {"C.UTF-8", "C", "C"}, "en-US"},
        LanguageCase{"posix_locale_is_untranslated_english", "POSIX", {"POSIX", "C"}, "en-US"},
        // LANGUAGE=de over LANG=C: GLib lists "de", the C library ignores it.
        LanguageCase{"c_locale_ignores_language_list", "C", {"de", "C"}, "en-US"},
        LanguageCase{"c_utf8_locale_ignores_language_list", "C.UTF-8", {"pt_BR", "pt", "C"}, "en-US"},
        LanguageCase{"nothing_set_is_untranslated_english", "", {"C", "C"}, "en-US"},
        LanguageCase{"nothing_set_ignores_language_list", "", {"de", "C"}, "en-US"},
        LanguageCase{"composite_locale_name_is_untranslated_english",
                     "LC_CTYPE=en_US.UTF-8;LC_MESSAGES=C",
                     {"LC_CTYPE=en_US.UTF-8;LC_MESSAGES=C", "C"},
                     "en-US"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::shell

namespace pos::shell {
namespace {

TEST(LocaleLanguageTag, IsNothingForNamesThatHoldNoLanguage) {
    EXPECT_EQ(locale_language_tag("pt_BR.UTF-8"), "pt-BR");
    EXPECT_EQ(locale_language_tag("C"), std::nullopt);
    EXPECT_EQ(locale_language_tag("POSIX"), std::nullopt);
    EXPECT_EQ(locale_language_tag(""), std::nullopt);
    EXPECT_EQ(locale_language_tag("1de"), std::nullopt);
    EXPECT_EQ(locale_language_tag("de DE"), std::nullopt);
}

}  // namespace
}  // namespace pos::shell
