#include "shell/interface_language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pos::shell {
namespace {

struct LanguageCase {
    std::string name;
    std::string language_list;
    std::string locale;
    std::string expected;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class InterfaceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(InterfaceLanguage, IsTheUsersLocaleAsATag) {
    const auto& c = GetParam();
    EXPECT_EQ(interface_language(c.language_list, c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterfaceLanguage,
    ::testing::Values(LanguageCase{"plain_locale", "", "en_US.UTF-8", "en-US"},
                      LanguageCase{"modifier_dropped", "", "de_DE.UTF-8@euro", "de-DE"},
                      LanguageCase{"modifier_without_encoding", "", "sr_RS@latin", "sr-RS"},
                      LanguageCase{"language_only", "", "fr", "fr"},
                      LanguageCase{"language_list_first_entry_wins", "pt_BR:en", "en_US.UTF-8", "pt-BR"},
                      LanguageCase{"empty_first_entry_falls_back", ":de", "en_GB.UTF-8", "en-GB"},
                      LanguageCase{"c_locale_is_untranslated_english", "", "C", "en-US"},
                      LanguageCase{"c_utf8_locale_is_untranslated_english", "", "C.UTF-8", "en-US"},
                      LanguageCase{"posix_locale_is_untranslated_english", "", "POSIX", "en-US"},
                      // As for message catalogues, the C locale turns the language list off.
                      LanguageCase{"c_locale_ignores_language_list", "de", "C", "en-US"},
                      LanguageCase{"nothing_set_is_untranslated_english", "", "", "en-US"},
                      LanguageCase{"composite_locale_name_is_untranslated_english", "",
                                   "LC_CTYPE=en_US.UTF-8;LC_MESSAGES=C", "en-US"}),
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
