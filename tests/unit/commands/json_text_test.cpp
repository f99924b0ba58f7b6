/*
 * Checks value_end against a table. Given a text and offset 0, it must return the index just past
 * the JSON value that starts there, stepping over strings, escapes and nested brackets. It must
 * return npos when no complete value starts there.
 */
#include "commands/json_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pos::commands::json_text {
namespace {

struct ExtentCase {
    const char* label;
    std::string text;
    std::size_t end;  // of the value at 0; npos: none
};
void PrintTo(const ExtentCase& c, std::ostream* out) { *out << c.label; }

class ValueExtents : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(ValueExtents, EndAfterTheValueAndNeverOutsideTheText) {
    EXPECT_EQ(value_end(GetParam().text, 0), GetParam().end);
}

// For Nested, the outer array opens at 0 and its matching bracket sits at 16, so the end is 17,
// where the comma is. WrongCloser and CloserOfTheOuterKind show that a closer must match the most
// recent open bracket.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueExtents,
    ::testing::Values(ExtentCase{"Number", "123,4", 3}, ExtentCase{"NumberToTheEnd", "-1.5e3", 6},
                      ExtentCase{"Literal", "true]", 4}, ExtentCase{"NumberBeforeWhiteSpace", "7 ,", 1},
                      ExtentCase{"String", R"("ab",1)", 4}, ExtentCase{"EscapedQuote", R"("a\"b" x)", 6},
                      ExtentCase{"EscapedBackslashBeforeQuote", R"("a\\" x)", 5},
                      ExtentCase{"UnclosedString", R"("abc)", npos},
                      ExtentCase{"BackslashAtTheEnd", R"("a\)", npos},
                      ExtentCase{"Nested", R"([1,[2,{"a":[3]}]],9)", 17},
                      ExtentCase{"BracketsInsideStrings", R"({"]":"}[","a":"\"]"} x)", 20},
                      ExtentCase{"WrongCloser", "[1}", npos},
                      ExtentCase{"CloserOfTheOuterKind", "{[}]", npos}, ExtentCase{"Unclosed", "[[1]", npos},
                      ExtentCase{"NoValue", ",1", npos}, ExtentCase{"Nothing", "", npos}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pos::commands::json_text
