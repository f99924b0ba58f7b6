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
    std::optional<std::string> expected;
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
                      LanguageCase{"c_locale_gives_none", "", "C", std::nullopt},
                      LanguageCase{"c_utf8_locale_gives_none", "", "C.UTF-8", std::nullopt},
                      LanguageCase{"posix_locale_gives_none", "", "POSIX", std::nullopt},
                      // As for message catalogues, the C locale turns the language list off.
                      LanguageCase{"c_locale_ignores_language_list", "de", "C", std::nullopt},
                      LanguageCase{"nothing_set_gives_none", "", "", std::nullopt},
                      LanguageCase{"composite_locale_name_gives_none", "",
                                   "LC_CTYPE=en_US.UTF-8;LC_MESSAGES=C", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::shell
