/*
 * Tests scan_plain_byte_array, a reader for a JSON array of integers from 0 to 255. It returns the
 * bytes when the text starts with such an array, and nullopt when anything else appears, which
 * leaves that text to the general reader.
 */
#include "commands/plain_byte_array.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pos::commands {
namespace {

struct ScanCase {
    const char* label;
    std::string text;
    std::optional<Payload> bytes;
};

class PlainByteArrays : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PlainByteArrays, AreReadOrLeftToTheGeneralReader) {
    // 4 is passed as the second argument; MoreThanTheReserve hands over nine elements with it and
    // gets all nine back.
    EXPECT_EQ(scan_plain_byte_array(GetParam().text, 4), GetParam().bytes);
}

// Only plain decimals without sign, leading zero, fraction or exponent are read. Only space, line
// feed, tab and carriage return may surround them, so a vertical tab fails. The scan ends at the
// closing bracket and ignores what follows.
const ScanCase kScanCases[] = {
    {"Empty", "[]", Payload{}},
    {"EmptyWithWhiteSpace", "[ \n\t\r ]", Payload{}},
    {"OneToThreeDigits", "[0,7,27,64,100,255]", Payload{0, 7, 27, 64, 100, 255}},
    {"WhiteSpaceAround", "[ 1 ,\n2\t,\r3 ]", Payload{1, 2, 3}},
    {"StopsAtTheClosingBracket", "[1,2]},\"more\":[3]}", Payload{1, 2}},
    {"MoreThanTheReserve", "[1,2,3,4,5,6,7,8,9]", Payload{1, 2, 3, 4, 5, 6, 7, 8, 9}},
    // Everything below goes to the general reader.
    {"NotAnArray", "{\"a\":1}", std::nullopt},
    {"NoText", "", std::nullopt},
    {"Unclosed", "[1,2", std::nullopt},
    {"UnclosedAfterComma", "[1,", std::nullopt},
    {"TooLarge", "[256]", std::nullopt},
    {"FourDigits", "[1000]", std::nullopt},
    {"LeadingZero", "[01]", std::nullopt},
    {"DoubleZero", "[00]", std::nullopt},
    {"Negative", "[-1]", std::nullopt},
    {"MinusZero", "[-0]", std::nullopt},
    {"Fraction", "[1.0]", std::nullopt},
    {"Exponent", "[1e2]", std::nullopt},
    {"UpperExponent", "[1E2]", std::nullopt},
    {"String", "[\"1\"]", std::nullopt},
    {"Nested", "[[1]]", std::nullopt},
    {"Literal", "[true]", std::nullopt},
    {"MissingComma", "[1 2]", std::nullopt},
    {"TrailingComma", "[1,]", std::nullopt},
    {"LeadingComma", "[,1]", std::nullopt},
    {"WrongCloser", "[1}", std::nullopt},
    {"BadElementLate", "[1,2,3,300]", std::nullopt},
    {"NonJsonWhiteSpace", "[1,\v2]", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, PlainByteArrays, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pos::commands
