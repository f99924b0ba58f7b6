/*
 * Checks the ASCII-only case helpers. to_ascii_lower changes only A to Z. The equality and prefix
 * comparisons match letters only against their own case pair, leaving other bytes, including
 * embedded nulls and bytes above 127, to compare as they stand.
 */
#include "support/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace pos::support {
namespace {

struct LowerCase {
    std::string input;
    std::string expected;
};

class ToAsciiLower : public testing::TestWithParam<LowerCase> {};

TEST_P(ToAsciiLower, FoldsOnlyAsciiCapitals) {
    EXPECT_EQ(to_ascii_lower(GetParam().input), GetParam().expected);
}

// The characters just outside A-Z and a-z ('@', '[', '`', '{') must pass through unchanged. The
// three-byte string with a null inside checks that length comes from the string, not from a
// terminator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToAsciiLower,
    testing::Values(LowerCase{"", ""}, LowerCase{"Text/HTML", "text/html"},
                    LowerCase{"AZaz09@[`{", "azaz09@[`{"},
                    // Letters beyond ASCII stay, in UTF-8 and as single high bytes alike.
                    LowerCase{"\xC3\x84RGER", "\xC3\x84rger"}, LowerCase{"\xC4\xDD", "\xC4\xDD"},
                    LowerCase{"PRINTER", "printer"},
                    LowerCase{std::string("A\0B", 3), std::string("a\0b", 3)}));

struct CompareCase {
    std::string a;
    std::string b;
    bool equal;
    bool a_starts_with_b;
};

class IgnoringAsciiCase : public testing::TestWithParam<CompareCase> {};

TEST_P(IgnoringAsciiCase, EqualsAndStartsWith) {
    EXPECT_EQ(equals_ignoring_ascii_case(GetParam().a, GetParam().b), GetParam().equal);
    EXPECT_EQ(starts_with_ignoring_ascii_case(GetParam().a, GetParam().b), GetParam().a_starts_with_b);
}

// starts_with asks whether a begins with b, so a b longer than a is never a prefix, as with <b
// against <BODY.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoringAsciiCase,
    testing::Values(CompareCase{"", "", true, true}, CompareCase{"RAW", "raw", true, true},
                    CompareCase{"Content-Type", "content-type", true, true},
                    CompareCase{"<!doctype html>", "<!DOCTYPE HTML", false, true},
                    CompareCase{"raw", "raw ", false, false}, CompareCase{"<b", "<BODY", false, false},
                    // Only A-Z meet their lower-case letters: '@' is not '`', nor '[' '{'.
                    CompareCase{"@[", "`{", false, false},
                    // High bytes compare as they are.
                    CompareCase{"\xC4", "\xE4", false, false}, CompareCase{"\xC4X", "\xC4x", true, true}));

}  // namespace
}  // namespace pos::support
