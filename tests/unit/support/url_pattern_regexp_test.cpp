#include "support/url_pattern_regexp.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace pos::support::urlpattern {
namespace {

struct TranslateCase {
    std::string source;
    std::string expected;  // what std::regex is given
};

class TranslateRegexp : public testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateRegexp, WritesTheSameExpressionForStdRegex) {
    const auto translated = translate_regexp(GetParam().source);
    ASSERT_TRUE(translated) << translated.error().message;
    EXPECT_EQ(*translated, GetParam().expected);
    // std::regex must take it as it is.
    EXPECT_NO_THROW(std::regex(*translated, std::regex::ECMAScript | std::regex_constants::__polynomial));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateRegexp,
    testing::Values(
        TranslateCase{R"(\d+)", R"(\d+)"}, TranslateCase{"foo|bar", "foo|bar"},
        TranslateCase{"[a-z]+", "[a-z]+"}, TranslateCase{R"([^\/]+?)", R"([^\x2F]+?)"},
        TranslateCase{R"((?:a|b){2,3}?)", R"((?:a|b){2,3}?)"}, TranslateCase{"a{2,}", "a{2,}"},
        TranslateCase{R"((?!admin)\w+)", R"((?!admin)\w+)"}, TranslateCase{R"(^a$\b)", R"(^a$\b)"},
        // Punctuation becomes a hexadecimal escape, which reads the same everywhere.
        TranslateCase{"a.b-c", R"(a.b\x2Dc)"}, TranslateCase{R"(\.\/)", R"(\x2E\x2F)"},
        TranslateCase{R"([\-\]\\])", R"([\x2D\x5D\x5C])"}, TranslateCase{R"([\d_])", R"([\d\x5F])"},
        // Character escapes of the standard's grammar.
        TranslateCase{R"(\x41\u0042\cJ\t\0)", R"(AB\x0A\x09\x00)"}, TranslateCase{R"([\b])", R"([\x08])"},
        // JavaScript's "any character" and "no character" classes.
        TranslateCase{"[^]", R"([\s\S])"}, TranslateCase{"[]", R"([^\s\S])"}));

struct RefusalCase {
    std::string source;
    std::string reason;  // a word of the message
};

class RefuseRegexp : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefuseRegexp, NamesWhyItCannotBeUsed) {
    const auto translated = translate_regexp(GetParam().source);
    ASSERT_FALSE(translated) << "translated to " << *translated;
    EXPECT_NE(translated.error().message.find(GetParam().reason), std::string::npos)
        << translated.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    InvalidUnderTheVFlag, RefuseRegexp,
    testing::Values(RefusalCase{R"(\m)", "not a known escape"}, RefusalCase{R"(\-)", "not a known escape"},
                    RefusalCase{"a{", "count"}, RefusalCase{"a{3,2}", "out of order"},
                    RefusalCase{"}", "lone"}, RefusalCase{"]", "lone"},
                    RefusalCase{"*a", "nothing to repeat"}, RefusalCase{"a**", "nothing to repeat"},
                    RefusalCase{"[(]", "must be escaped"}, RefusalCase{"[-a]", "must be escaped"},
                    RefusalCase{"[z-a]", "out of order"}, RefusalCase{"[!!]", "reserved"},
                    RefusalCase{"(?=a)*", "cannot be repeated"}, RefusalCase{R"(\c1)", "letter"},
                    RefusalCase{R"(\x4)", "hexadecimal"}, RefusalCase{R"(\01)", "octal"},
                    RefusalCase{"[a", "not closed"}, RefusalCase{"(?:a", "not closed"},
                    RefusalCase{"a)", "unmatched"}, RefusalCase{"(?x)", "inline modifier"},
                    RefusalCase{"(?%)", "known group"}, RefusalCase{"(a)", "capturing group"},
                    RefusalCase{"caf\xC3\xA9", "beyond ASCII"}));

INSTANTIATE_TEST_SUITE_P(
    BeyondStdRegex, RefuseRegexp,
    testing::Values(RefusalCase{"(?<=a)b", "look-behind"}, RefusalCase{"(?<!a)b", "look-behind"},
                    RefusalCase{"(?<year>\\d+)", "named group"},
                    RefusalCase{R"(\k<year>)", "named back-reference"},
                    RefusalCase{R"(\1)", "back-reference"}, RefusalCase{R"(\p{L})", "property"},
                    RefusalCase{R"([\P{L}])", "property"}, RefusalCase{R"(\u{41})", "\\u{...}"},
                    RefusalCase{R"(\u00e9)", "beyond ASCII"}, RefusalCase{"[[a-z]--a]", "nested class"},
                    RefusalCase{"[a--b]", "subtraction"}, RefusalCase{"[\\d&&a]", "intersection"},
                    RefusalCase{R"([\q{ab}])", "string literal"}));

}  // namespace
}  // namespace pos::support::urlpattern
