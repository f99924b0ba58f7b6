/*
 * Tests parse_semantic_version against the semantic-version grammar. Valid strings must yield
 * every numeric part, the pre-release and build identifiers in order, and a to_string that
 * reproduces the input exactly. Invalid strings must be rejected with an error message that names
 * the problem and, where there is one, the byte position. The PrintTo overloads make gtest show
 * the version text for a failing case instead of a byte dump of the struct.
 */
#include "support/semver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pos::support {
namespace {

// Expected parse of text. pre_release and build hold the identifiers between '.' separators in
// order, and are empty when that part is absent.
struct ValidCase {
    std::string text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << c.text; }

class ValidVersion : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidVersion, ParsesEveryPartAndWritesTheSameTextBack) {
    const ValidCase& c = GetParam();
    const auto version = parse_semantic_version(c.text);
    // ASSERT stops the case before an empty result is dereferenced; the streamed error() shows the
    // parser's complaint.
    ASSERT_TRUE(version.has_value()) << version.error();
    EXPECT_EQ(version->major, c.major);
    EXPECT_EQ(version->minor, c.minor);
    EXPECT_EQ(version->patch, c.patch);
    EXPECT_EQ(version->pre_release, c.pre_release);
    EXPECT_EQ(version->build, c.build);
    // to_string must give back the exact input, so nothing is normalised away, including leading
    // zeros in alphanumeric or build identifiers.
    EXPECT_EQ(version->to_string(), c.text);
}

// UINT64_MAX is the largest number accepted in any position; one more is rejected in the invalid
// table. Numeric pre-release identifiers may not have leading zeros, but build identifiers such as
// "001" may.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ValidVersion,
    ::testing::Values(ValidCase{"0.1.0", 0, 1, 0, {}, {}}, ValidCase{"0.0.0", 0, 0, 0, {}, {}},
                      ValidCase{"10.20.30", 10, 20, 30, {}, {}},
                      ValidCase{
                          "18446744073709551615.0.18446744073709551615", UINT64_MAX, 0, UINT64_MAX, {}, {}},
                      ValidCase{"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
                      ValidCase{"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
                      ValidCase{"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
                      ValidCase{"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
                      ValidCase{"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
                      // A leading zero is allowed where the identifier is not numeric.
                      ValidCase{"1.0.0-0A.00b", 1, 0, 0, {"0A", "00b"}, {}},
                      ValidCase{"1.0.0-alpha+001", 1, 0, 0, {"alpha"}, {"001"}},
                      ValidCase{"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
                      ValidCase{"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
                      ValidCase{"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
                      ValidCase{"1.0.0-rc.1+build.1-x", 1, 0, 0, {"rc", "1"}, {"build", "1-x"}}));

struct InvalidCase {
    std::string text;
    std::string error;
};

// PrintToString escapes the text, so control bytes such as the embedded NUL stay visible in
// failure output.
void PrintTo(const InvalidCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class InvalidVersion : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidVersion, IsRejectedWithWhatAndWhere) {
    const auto version = parse_semantic_version(GetParam().text);
    // If parsing unexpectedly succeeds, to_string shows what was accepted.
    ASSERT_FALSE(version.has_value()) << version->to_string();
    EXPECT_EQ(version.error(), GetParam().error);
}

// Positions are zero-based byte offsets. In "1.2.3-a..b" the empty identifier is at offset 8, the
// second dot. Bytes that are not printable ASCII are reported in hex, as 0xC3 is. The last row is
// built with an explicit length so that its trailing NUL is part of the text.
INSTANTIATE_TEST_SUITE_P(
    Grammar, InvalidVersion,
    ::testing::Values(
        InvalidCase{"", "empty string, expected a semantic version"},
        InvalidCase{"1", "unexpected end of input after major version number, expected '.'"},
        InvalidCase{"1.2", "unexpected end of input after minor version number, expected '.'"},
        InvalidCase{"1.2.", "unexpected end of input while parsing patch version number"},
        InvalidCase{"1,2.3",
                    "unexpected character ',' after major version number at position 1, expected '.'"},
        InvalidCase{"v1.2.3", "unexpected character 'v' while parsing major version number at position 0"},
        InvalidCase{" 1.2.3", "unexpected character ' ' while parsing major version number at position 0"},
        InvalidCase{"1.2.3 ", "unexpected character ' ' after patch version number at position 5"},
        InvalidCase{"1.2.3.4", "unexpected character '.' after patch version number at position 5"},
        InvalidCase{"1.2.-3", "unexpected character '-' while parsing patch version number at position 4"},
        InvalidCase{"01.2.3", "invalid leading zero in major version number at position 0"},
        InvalidCase{"1.02.3", "invalid leading zero in minor version number at position 2"},
        InvalidCase{"1.2.03", "invalid leading zero in patch version number at position 4"},
        InvalidCase{"18446744073709551616.0.0", "major version number at position 0 does not fit in 64 bits"},
        InvalidCase{"1.2.3-01", "invalid leading zero in pre-release identifier at position 6"},
        InvalidCase{"1.2.3-", "empty identifier in pre-release at position 6"},
        InvalidCase{"1.2.3-a..b", "empty identifier in pre-release at position 8"},
        InvalidCase{"1.2.3-+b", "empty identifier in pre-release at position 6"},
        InvalidCase{"1.2.3+", "empty identifier in build metadata at position 6"},
        InvalidCase{"1.2.3+a.", "empty identifier in build metadata at position 8"},
        InvalidCase{"1.2.3-a+b+c", "unexpected character '+' in build metadata at position 9"},
        InvalidCase{"1.2.3-a_b", "unexpected character '_' in pre-release at position 7"},
        InvalidCase{"1.2.3-\xC3\xA9", "unexpected character byte 0xC3 in pre-release at position 6"},
        InvalidCase{std::string("1.2.3\0", 6),
                    "unexpected character byte 0x00 after patch version number at position 5"}));

}  // namespace
}  // namespace pos::support
