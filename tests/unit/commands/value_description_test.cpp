#include "commands/value_description.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pos::commands {
namespace {

// label names the generated test, so each label must be a valid, unique gtest name.
struct StringCase {
    const char* label;
    std::string text;
    std::string description;
};

class StringDescriptions : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringDescriptions, QuoteAndEscapeTheText) {
    EXPECT_EQ(describe_string(GetParam().text), GetParam().description);
}

const StringCase kStringCases[] = {
    {"Plain", "G0AK", R"(string "G0AK")"},
    {"Empty", "", R"(string "")"},
    {"QuoteAndBackslash", R"(a"b\c)", R"(string "a\"b\\c")"},
    {"SingleQuoteStays", "it's", R"(string "it's")"},
    {"Nul", std::string("a\0b", 3), R"(string "a\0b")"},
    {"TabCarriageReturnLineFeed", "\t\r\n", R"(string "\t\r\n")"},
    {"SpaceStays", " a b ", R"(string " a b ")"},
    {"OtherControls", "\x01\x07\x1f\x7f", R"(string "\u{1}\u{7}\u{1f}\u{7f}")"},
    {"C1Control", "\xC2\x85", R"(string "\u{85}")"},
    {"NoBreakSpace", "\xC2\xA0", R"(string "\u{a0}")"},
    {"IdeographicSpace", "\xE3\x80\x80", R"(string "\u{3000}")"},
    {"SoftHyphenFormat", "\xC2\xAD", R"(string "\u{ad}")"},
    {"ZeroWidthSpaceFormat", "\xE2\x80\x8B", R"(string "\u{200b}")"},
    {"ByteOrderMark", "\xEF\xBB\xBF", R"(string "\u{feff}")"},
    {"LineAndParagraphSeparators", "\xE2\x80\xA8\xE2\x80\xA9", R"(string "\u{2028}\u{2029}")"},
    {"PrivateUse", "\xEE\x80\x80", R"(string "\u{e000}")"},
    {"Unassigned", "\xCD\xB8", R"(string "\u{378}")"},
    {"CombiningMarkExtendsGrapheme", "e\xCC\x81", R"(string "e\u{301}")"},
    {"ZeroWidthJoiner", "\xE2\x80\x8D", R"(string "\u{200d}")"},
    {"VariationSelector", "\xE2\x9D\xA4\xEF\xB8\x8F", "string \"\xE2\x9D\xA4\\u{fe0f}\""},
    // A spacing mark extends a grapheme by its own property, not by its category.
    {"SpacingMarkWithGraphemeExtend", "\xE0\xA6\xBE", R"(string "\u{9be}")"},
    {"SpacingMarkWithoutGraphemeExtend", "\xE0\xA4\x83", "string \"\xE0\xA4\x83\""},
    {"PrintableUnicodeStays", "Caf\xC3\xA9 \xE5\x8E\xA8\xE6\x88\xBF \xF0\x9F\x98\x80", "string \"Caf\xC3\xA9 \xE5\x8E\xA8\xE6\x88\xBF \xF0\x9F\x98\x80\""},
    {"IllFormedBecomesReplacement", "a\xFF" "b", "string \"a\xEF\xBF\xBD" "b\""},
};

// The name generator turns each row's label into the test's name.
INSTANTIATE_TEST_SUITE_P(Table, StringDescriptions, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct FloatCase {
    double value;
    const char* description;
};

class FloatingPointDescriptions : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatingPointDescriptions, UseTheShortestRoundTripText) {
    EXPECT_EQ(describe_floating_point(GetParam().value), GetParam().description);
}

// 0.1 + 0.2 is not exactly 0.3, so its shortest round-trip text is 0.30000000000000004. Whole
// numbers in plain form gain ".0", as in 1e15. From 1e16 and at 1e-5 the text switches to exponent
// form with a sign and at least two exponent digits, as in "1e-05".
INSTANTIATE_TEST_SUITE_P(
    Table, FloatingPointDescriptions,
    ::testing::Values(FloatCase{1.5, "floating point `1.5`"}, FloatCase{7.0, "floating point `7.0`"},
                      FloatCase{9100.0, "floating point `9100.0`"}, FloatCase{-2.0, "floating point `-2.0`"},
                      FloatCase{-0.0, "floating point `-0.0`"}, FloatCase{0.1, "floating point `0.1`"},
                      FloatCase{0.1 + 0.2, "floating point `0.30000000000000004`"},
                      FloatCase{1e15, "floating point `1000000000000000.0`"},
                      // Far from ordinary sizes the text takes exponent form and needs no ".0".
                      FloatCase{1e16, "floating point `1e+16`"}, FloatCase{1e-5, "floating point `1e-05`"},
                      FloatCase{1.7976931348623157e308, "floating point `1.7976931348623157e+308`"}));

// The integer cases span both the signed minimum and the unsigned maximum of 64 bits, so
// describe_integer must print each without overflow.
TEST(ScalarDescriptions, NameTheValue) {
    EXPECT_EQ(describe_boolean(true), "boolean `true`");
    EXPECT_EQ(describe_boolean(false), "boolean `false`");
    EXPECT_EQ(describe_integer(std::int64_t{5}), "integer `5`");
    EXPECT_EQ(describe_integer(std::int64_t{-1}), "integer `-1`");
    EXPECT_EQ(describe_integer(std::numeric_limits<std::int64_t>::min()), "integer `-9223372036854775808`");
    EXPECT_EQ(describe_integer(std::numeric_limits<std::uint64_t>::max()), "integer `18446744073709551615`");
    // The null, sequence and map descriptions carry no value, so they are fixed words rather than
    // functions.
    EXPECT_EQ(kNullDescription, "null");
    EXPECT_EQ(kSequenceDescription, "sequence");
    EXPECT_EQ(kMapDescription, "map");
}

}  // namespace
}  // namespace pos::commands
