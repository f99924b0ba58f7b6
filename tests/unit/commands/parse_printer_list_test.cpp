#include "commands/parse_printer_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pos::commands {
namespace {

struct ParseCase {
    std::string name;
    std::string output;
    std::vector<std::string> expected;

    // Test names, not bytes, in gtest's messages.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParsePrinterList : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePrinterList, YieldsTrimmedNonEmptyLinesInOrder) {
    EXPECT_EQ(parse_printer_list(GetParam().output), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePrinterList,
    ::testing::Values(
        ParseCase{"CrlfLinesWithBlankAndEmptyLines", "Front Desk\r\nKitchen\r\n\r\n  Bar  \r\n",
                  {"Front Desk", "Kitchen", "Bar"}},
        ParseCase{"LastLineWithoutLineFeed", "Front Desk\nKitchen", {"Front Desk", "Kitchen"}},
        ParseCase{"LoneLineWithoutLineFeed", "Kitchen", {"Kitchen"}},
        ParseCase{"Empty", "", {}},
        ParseCase{"OnlyBlanksAndLineEnds", " \r\n\t\n\r\n   \n\u3000\n", {}},
        ParseCase{"DuplicatesKeptInOutputOrder", "Kitchen\nBar\nKitchen\nAnnex\n",
                  {"Kitchen", "Bar", "Kitchen", "Annex"}},
        ParseCase{"IllFormedByteBecomesReplacement", "Kit\xFF" "chen\n", {"Kit\uFFFD" "chen"}},
        ParseCase{"IllFormedByteAtAnEndIsNoWhiteSpace", "  \xFF  \n", {"\uFFFD"}},
        ParseCase{"InnerBlanksKept", "  Front   Desk\t2  \n", {"Front   Desk\t2"}},
        // Only a carriage return right before a line feed ends a line; another one is white space
        // at an end, and inside a name it stays.
        ParseCase{"CarriageReturnInsideANameStays", "Front\rDesk\r\n", {"Front\rDesk"}},
        ParseCase{"UnicodeWhiteSpaceTrimmed", "\u00A0\u2003Caf\u00E9\u202F\u3000\n", {"Caf\u00E9"}},
        // Zero-width space is not White_Space: such a line is a name.
        ParseCase{"NonWhiteSpaceInvisiblesKept", "\u200B\n", {"\u200B"}},
        ParseCase{"NulIsNoLineEnd", std::string("A\0B\n", 4), {std::string("A\0B", 3)}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pos::commands
