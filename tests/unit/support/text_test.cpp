#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace pos::support {
namespace {

struct TrimCase {
    std::string input;
    std::string expected;
};

class TrimWhiteSpace : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpace, RemovesOnlyOuterWhiteSpace) {
    EXPECT_EQ(trim_white_space(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    testing::Values(
        TrimCase{"", ""}, TrimCase{"   ", ""}, TrimCase{"  Kitchen  ", "Kitchen"},
        TrimCase{"\t\n\v\f\r Front Desk \r\n", "Front Desk"},
        // NEL, NBSP, OGHAM SPACE, EN QUAD, HAIR SPACE, LS, PS, NNBSP, MMSP, IDEOGRAPHIC SPACE
        TrimCase{"\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000Bar\u3000", "Bar"},
        // Zero-width space and BOM are not White_Space; NUL is not either.
        TrimCase{"\u200BBar\uFEFF", "\u200BBar\uFEFF"}, TrimCase{std::string("\0 a", 3), std::string("\0 a", 3)},
        // Ill-formed bytes at an end stop the trim.
        TrimCase{" \xFF ", "\xFF"}));

struct DecodeCase {
    std::string input;
    std::string expected;
};

class DecodeUtf8Lossy : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Lossy, ReplacesMaximalSubparts) {
    EXPECT_EQ(decode_utf8_lossy(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8Lossy,
    testing::Values(
        DecodeCase{"Kitchen", "Kitchen"}, DecodeCase{"K\xFFitchen", "K\uFFFDitchen"},
        DecodeCase{"\uFFFD", "\uFFFD"}, DecodeCase{"caf\xC3\xA9", "caf\u00E9"},
        // A truncated 3-byte sequence is one maximal subpart: one replacement.
        DecodeCase{"\xE2\x82", "\uFFFD"}, DecodeCase{"\xE2\x82" "A", "\uFFFD" "A"},
        // Surrogates and overlongs: each byte is its own subpart.
        DecodeCase{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, DecodeCase{"\xC0\xAF", "\uFFFD\uFFFD"},
        // The Unicode standard's example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        DecodeCase{"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}));

}  // namespace
}  // namespace pos::support
