/*
 * Checks compile_origin_pattern and origin_pattern_matches. compile_origin_pattern turns pattern
 * text into a compiled origin that keeps the text as its source and splits the pattern into eight
 * components. origin_pattern_matches tests a parsed address against that origin. Parts left
 * unwritten compile to "*", the default port and the host's case are normalised, and malformed
 * text gives an error with a non-empty message. One fixed pattern is then matched against
 * addresses that each differ from it in one component.
 */
#include "context/origin_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace pos::context {
namespace {

// One pattern text together with the eight component strings it should compile to, in the order
// listed below.
struct CompileCase {
    std::string text;
    // protocol, username, password, hostname, port, pathname, search, hash
    std::array<std::string, 8> components;
};

// Prints the pattern text so a failing case names its input.
void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.text; }

class CompileOriginPattern : public testing::TestWithParam<CompileCase> {};

TEST_P(CompileOriginPattern, LeavesOpenPartsAsWildcards) {
    const auto origin = compile_origin_pattern(GetParam().text);
    ASSERT_TRUE(origin.has_value()) << origin.error();
    EXPECT_EQ(origin->source, GetParam().text);
    const auto& p = origin->pattern;
    // Built in the same order as CompileCase::components, so the two arrays compare element by
    // element.
    const std::array<std::string, 8> actual = {p.protocol(), p.username(), p.password(), p.hostname(),
                                               p.port(),     p.pathname(), p.search(),   p.hash()};
    EXPECT_EQ(actual, GetParam().components);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompileOriginPattern,
    testing::Values(
        CompileCase{"https://pos.example.com/*", {"https", "*", "*", "pos.example.com", "", "/*", "*", "*"}},
        // No path, or just "/", stands for every path.
        CompileCase{"https://pos.example.com", {"https", "*", "*", "pos.example.com", "", "*", "*", "*"}},
        CompileCase{"https://pos.example.com/", {"https", "*", "*", "pos.example.com", "", "*", "*", "*"}},
        // An empty query or fragment is left open too; a written one stays.
        CompileCase{"https://pos.example.com/store/login?#",
                    {"https", "*", "*", "pos.example.com", "", "/store/login", "*", "*"}},
        CompileCase{"https://pos.example.com/store/login?lang=en#top",
                    {"https", "*", "*", "pos.example.com", "", "/store/login", "lang=en", "top"}},
        // After a wildcard "?" makes it optional; it does not start a query.
        CompileCase{"https://pos.example.com/*?#top",
                    {"https", "*", "*", "pos.example.com", "", "/*?", "*", "top"}},
        // The default port is the same as none; another port stays.
        CompileCase{"https://pos.example.com:443/*",
                    {"https", "*", "*", "pos.example.com", "", "/*", "*", "*"}},
        CompileCase{"https://pos.example.com:8443/*",
                    {"https", "*", "*", "pos.example.com", "8443", "/*", "*", "*"}},
        CompileCase{"https://POS.Example.COM/*",
                    {"https", "*", "*", "pos.example.com", "", "/*", "*", "*"}}));

class InvalidOriginPattern : public testing::TestWithParam<std::string> {};

TEST_P(InvalidOriginPattern, IsACompileError) {
    const auto origin = compile_origin_pattern(GetParam());
    ASSERT_FALSE(origin.has_value());
    EXPECT_FALSE(origin.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, InvalidOriginPattern,
                         testing::Values("https://pos.example.com/(", "https://pos example.com/*",
                                         "https://pos.example.com:99999/*", "https://pos.example.com/{/*"));

struct MatchCase {
    std::string address;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.address; }

class OriginPatternMatches : public testing::TestWithParam<MatchCase> {};

// A pattern with a named group and a query: the match must cover each component as a whole.
TEST_P(OriginPatternMatches, MatchesEveryComponentWhole) {
    // ":shop" takes one whole host label, so "north" matches but "a.b" and a missing label do not.
    // The query must be exactly "lang=en", and the unwritten fragment stays open, so "#x" still
    // matches.
    const auto origin = compile_origin_pattern("https://:shop.pos.example.com/store/login?lang=en");
    ASSERT_TRUE(origin.has_value()) << origin.error();
    const auto address = support::Url::parse(GetParam().address);
    ASSERT_TRUE(address.has_value());
    // The pathname "/store/login" must match whole, so "/store/login/x" and "/store/other" both
    // miss, as does the http scheme.
    EXPECT_EQ(origin_pattern_matches(*origin, *address), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OriginPatternMatches,
    testing::Values(MatchCase{"https://north.pos.example.com/store/login?lang=en", true},
                    MatchCase{"https://north.pos.example.com/store/login?lang=en#x", true},
                    MatchCase{"https://north.pos.example.com/store/login?lang=de", false},
                    MatchCase{"https://north.pos.example.com/store/login?lang=en&x=1", false},
                    MatchCase{"https://north.pos.example.com/store/other?lang=en", false},
                    MatchCase{"https://north.pos.example.com/store/login/x?lang=en", false},
                    MatchCase{"https://pos.example.com/store/login?lang=en", false},
                    MatchCase{"https://a.b.pos.example.com/store/login?lang=en", false},
                    MatchCase{"http://north.pos.example.com/store/login?lang=en", false}));

}  // namespace
}  // namespace pos::context
