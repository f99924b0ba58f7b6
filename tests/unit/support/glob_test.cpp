/*
 * Checks GlobPattern, which compiles a shell-style pattern once and then matches whole texts
 * against it. compile returns nothing for a malformed pattern, and a compiled pattern keeps its
 * source text. The cases pin the dialect: * spans any characters, including / and a leading dot. ?
 * takes one UTF-8 character or one stray byte. Brackets hold sets, ranges and ! negation. There is
 * no escape character and no case folding.
 */
#include "support/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace pos::support {
namespace {

struct GlobCase {
    std::string pattern;
    std::string text;
    bool matches;
};

// Prints pattern and text together, so a failing row shows both.
void PrintTo(const GlobCase& c, std::ostream* os) { *os << '"' << c.pattern << "\" vs \"" << c.text << '"'; }

class GlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, MatchesTheWholeText) {
    const auto pattern = GlobPattern::compile(GetParam().pattern);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->matches(GetParam().text), GetParam().matches);
    EXPECT_EQ(pattern->source(), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(Literal, GlobMatch,
                         testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
                                         GlobCase{"main", "MAIN", false}, GlobCase{"main", "main ", false},
                                         GlobCase{"main", " main", false}, GlobCase{"main", "mai", false},
                                         GlobCase{"main", "main2", false}, GlobCase{"main", "xmain", false},
                                         GlobCase{"main", "", false}, GlobCase{"", "", true},
                                         GlobCase{"", "a", false},
                                         // No escape character: a backslash is an ordinary character.
                                         GlobCase{"a\\*", "a\\bc", true}, GlobCase{"a\\*", "a*", false}));

// a*ab against aaab matches only when the star settles on the single a between the first a and the
// closing ab rather than the longest run. The row of many stars over a's with no b must still
// fail.
INSTANTIATE_TEST_SUITE_P(Star, GlobMatch,
                         testing::Values(GlobCase{"*", "", true}, GlobCase{"*", "anything at all", true},
                                         GlobCase{"*", "a/b/c", true}, GlobCase{"**", "a/b", true},
                                         GlobCase{"main-*", "main-2", true},
                                         GlobCase{"main-*", "main-", true}, GlobCase{"main-*", "main", false},
                                         GlobCase{"*-main", "pos-main", true},
                                         GlobCase{"a*b*c", "aXbYc", true}, GlobCase{"a*b*c", "abc", true},
                                         GlobCase{"a*b*c", "aXbY", false}, GlobCase{"a*b", "abab", true},
                                         GlobCase{"a*ab", "aaab", true},
                                         GlobCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                                         // A leading "." needs no literal match.
                                         GlobCase{"*", ".hidden", true}, GlobCase{"?hidden", ".hidden", true},
                                         GlobCase{"[.]*", ".x", true}, GlobCase{"*/x", "a/.b/x", true}));

INSTANTIATE_TEST_SUITE_P(AnyOne, GlobMatch,
                         testing::Values(GlobCase{"?", "a", true}, GlobCase{"?", "", false},
                                         GlobCase{"?", "ab", false}, GlobCase{"?", "/", true},
                                         GlobCase{"ma?n", "main", true},
                                         // One character, not one byte.
                                         GlobCase{"?", "\u00e9", true}, GlobCase{"?", "\u20ac", true},
                                         GlobCase{"?", "\U0001F9FE", true}, GlobCase{"??", "\u00e9", false},
                                         // A stray byte is one character of its own.
                                         GlobCase{"?", "\xFF", true},
                                         GlobCase{"a?b",
                                                  "a\xC3"
                                                  "b",
                                                  true}));

// Inside brackets, a ] right after [ or [! is a member, not the end, and - at either end is
// literal. ! right after [ negates and is a member anywhere else. Ranges compare by character, so
// é falls in the à to ÿ range while plain e does not.
INSTANTIATE_TEST_SUITE_P(
    Sets, GlobMatch,
    testing::Values(
        GlobCase{"[abc]", "b", true}, GlobCase{"[abc]", "d", false}, GlobCase{"[abc]", "B", false},
        GlobCase{"[abc]", "", false}, GlobCase{"[a-c]x", "bx", true}, GlobCase{"[a-c]x", "dx", false},
        GlobCase{"[0-9][0-9]", "42", true}, GlobCase{"[0-9]", "a", false}, GlobCase{"[!a-c]", "d", true},
        GlobCase{"[!a-c]", "b", false}, GlobCase{"[!a-c]", "", false}, GlobCase{"[!]]", "a", true},
        GlobCase{"[!]]", "]", false}, GlobCase{"[]]", "]", true}, GlobCase{"[]a]", "a", true},
        GlobCase{"[a-]", "-", true}, GlobCase{"[-a]", "-", true}, GlobCase{"[a-]", "b", false},
        // Brackets quote the special characters.
        GlobCase{"[*]", "*", true}, GlobCase{"[*]", "a", false}, GlobCase{"[?]", "?", true},
        GlobCase{"[[]", "[", true}, GlobCase{"[!!]", "!", false}, GlobCase{"[\u00e0-\u00ff]", "\u00e9", true},
        GlobCase{"[\u00e0-\u00ff]", "e", false}, GlobCase{"[a-z]*", "main/x", true}));

// Unclosed brackets, an empty set written [] or [!], and reversed ranges such as z-a all make
// compile fail.
class GlobInvalid : public testing::TestWithParam<std::string> {};

TEST_P(GlobInvalid, CompilesToNothing) { EXPECT_FALSE(GlobPattern::compile(GetParam()).has_value()); }

INSTANTIATE_TEST_SUITE_P(Cases, GlobInvalid,
                         testing::Values("[", "[abc", "a[", "[!", "[]", "[!]", "main[0-9", "[z-a]",
                                         "[9-0]x"));

}  // namespace
}  // namespace pos::support
