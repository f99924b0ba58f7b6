// The interface language as the program finds it: this process's real environment read through
// GLib, including a LANG whose locale is not generated on the machine (de_DE.UTF-8 is not, on the
// test machines; the C library then reports "C" for it, which must not matter).

#include "shell/gtk/desktop_language.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace pos::testing {
namespace {

constexpr std::array<const char*, 4> LOCALE_VARIABLES{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the four locale variables for the length of a test and gives back the ones found before.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const std::array<const char*, 4>& values) {
        for (std::size_t i = 0; i < LOCALE_VARIABLES.size(); ++i) {
            const char* before = g_getenv(LOCALE_VARIABLES[i]);
            if (before) saved_[i] = before;
            set(LOCALE_VARIABLES[i], values[i]);
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < LOCALE_VARIABLES.size(); ++i)
            set(LOCALE_VARIABLES[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    static void set(const char* name, const char* value) {
        if (value) {
            g_setenv(name, value, TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    std::array<std::optional<std::string>, 4> saved_;
};

struct EnvironmentCase {
    const char* name;
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; null for unset.
    std::array<const char*, 4> values;
    const char* expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class DesktopLanguage : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(DesktopLanguage, FollowsTheLocaleVariablesInTheCLibrarysOrder) {
    const auto& c = GetParam();
    LocaleEnvironment environment(c.values);
    EXPECT_EQ(shell::gtk::desktop_interface_language(), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Environments, DesktopLanguage,
    ::testing::Values(
        //              name                                 LANGUAGE  LC_ALL          LC_MESSAGES     LANG
        EnvironmentCase{"nothing_set",                       {nullptr, nullptr,        nullptr,        nullptr},        "en-US"},
        EnvironmentCase{"c_utf8",                            {nullptr, nullptr,        nullptr,        "C.UTF-8"},      "en-US"},
        EnvironmentCase{"lang_not_generated",                {nullptr, nullptr,        nullptr,        "de_DE.UTF-8"},  "de-DE"},
        EnvironmentCase{"lc_messages_over_lang",             {nullptr, nullptr,        "fr_FR.UTF-8",  "de_DE.UTF-8"},  "fr-FR"},
        EnvironmentCase{"lc_all_over_lc_messages",           {nullptr, "pt_BR.UTF-8",  "fr_FR.UTF-8",  "de_DE.UTF-8"},  "pt-BR"},
        EnvironmentCase{"empty_lc_all_counts_as_unset",      {nullptr, "",             nullptr,        "de_DE.UTF-8"},  "de-DE"},
        EnvironmentCase{"language_over_locale",              {"sv:de", nullptr,        nullptr,        "de_DE.UTF-8"},  "sv"},
        EnvironmentCase{"language_over_lc_all",              {"nb_NO", "fr_FR.UTF-8",  nullptr,        nullptr},        "nb-NO"},
        EnvironmentCase{"c_lang_ignores_language",           {"de",    nullptr,        nullptr,        "C.UTF-8"},      "en-US"},
        EnvironmentCase{"c_lc_all_ignores_language",         {"de",    "C",            nullptr,        "de_DE.UTF-8"},  "en-US"},
        EnvironmentCase{"posix_lc_messages_ignores_language",{"de",    nullptr,        "POSIX",        "de_DE.UTF-8"},  "en-US"},
        EnvironmentCase{"no_locale_ignores_language",        {"de",    nullptr,        nullptr,        nullptr},        "en-US"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace pos::testing
