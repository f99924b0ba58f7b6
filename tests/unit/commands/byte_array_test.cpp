#include "commands/byte_array.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pos::commands {
namespace {

// Passed in as the error for text that is not an array of values, so the table can tell a
// structural fault from a reader's "no byte:" message.
constexpr std::string_view kMalformed = "malformed";

struct ArrayCase {
    const char* label;
    std::string text;
    // Either the Payload the whole array should give, or the error string the call should return.
    std::expected<Payload, std::string> result;
    // The elements that were not plain, in the order they were handed over.
    std::vector<std::string> handed_over;
};
// Makes gtest name a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const ArrayCase& c, std::ostream* out) { *out << c.label; }

// Stands in for the general reader: "-0" is the byte 0 and a single digit is its byte; anything
// else is refused with its own text.
struct OtherElements {
    std::string_view text;
    std::vector<std::string> handed_over;

    // The argument is the position of the element in text. The token runs up to the next comma or
    // closing bracket or brace. For "[[1]]" called at 1, the rest is "[1]]" and the token is "[1",
    // which is why the Nested case expects that text.
    ElementReading operator()(std::size_t at) {
        const std::string_view rest = text.substr(at);
        const std::string token(rest.substr(0, rest.find_first_of(",]}")));
        handed_over.push_back(token);
        // "-0" gives byte 0 and a single digit gives its own value; anything else, such as "256",
        // fails with "no byte: 256".
        if (token == "-0") return std::uint8_t{0};
        if (token.size() == 1 && token[0] >= '0' && token[0] <= '9')
            return static_cast<std::uint8_t>(token[0] - '0');
        return std::unexpected("no byte: " + token);
    }
};

class ByteArrays : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(ByteArrays, PlainElementsAreReadAndEveryOtherIsHandedOver) {
    const ArrayCase& c = GetParam();
    OtherElements other{c.text, {}};
    // std::ref keeps the reader from being copied, so handed_over records into `other` and can be
    // checked after the call.
    const auto result = read_byte_array(c.text, 4, std::ref(other), kMalformed);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(other.handed_over, c.handed_over);
}

std::unexpected<std::string> fails(std::string reason) { return std::unexpected(std::move(reason)); }

// In WrongCloser the plain "1" is still handed over, and a bad closer gives the malformed text
// even after an accepted element.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteArrays,
    ::testing::Values(
        ArrayCase{"Empty", "[]", Payload{}, {}},
        ArrayCase{"EmptyWithWhiteSpace", "[ \n\t\r ]", Payload{}, {}},
        ArrayCase{"OneToThreeDigits", "[0,7,27,64,100,255]", Payload{0, 7, 27, 64, 100, 255}, {}},
        ArrayCase{"WhiteSpaceAround", "[ 1 ,\n2\t,\r3 ]", Payload{1, 2, 3}, {}},
        ArrayCase{"StopsAtTheClosingBracket", "[1,2]},\"more\":[3]}", Payload{1, 2}, {}},
        ArrayCase{"MoreThanTheReserve", "[1,2,3,4,5,6,7,8,9]", Payload{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        // Not plain: handed over, and read on after an element that is a byte.
        ArrayCase{"MinusZeroIsAByte", "[7,-0,9]", Payload{7, 0, 9}, {"-0"}},
        ArrayCase{"TooLarge", "[1,256,2]", fails("no byte: 256"), {"256"}},
        ArrayCase{"FourDigits", "[1000]", fails("no byte: 1000"), {"1000"}},
        ArrayCase{"LeadingZero", "[01]", fails("no byte: 01"), {"01"}},
        ArrayCase{"Fraction", "[1.0]", fails("no byte: 1.0"), {"1.0"}},
        ArrayCase{"Exponent", "[1e2]", fails("no byte: 1e2"), {"1e2"}},
        ArrayCase{"Negative", "[-1]", fails("no byte: -1"), {"-1"}},
        ArrayCase{"String", "[\"1\"]", fails("no byte: \"1\""), {"\"1\""}},
        ArrayCase{"Nested", "[[1]]", fails("no byte: [1"), {"[1"}},
        ArrayCase{"Literal", "[true]", fails("no byte: true"), {"true"}},
        ArrayCase{"FirstBadElementWins", "[1,2,300,-5]", fails("no byte: 300"), {"300"}},
        ArrayCase{"DigitFollowedByJunk", "[4x]", fails("no byte: 4x"), {"4x"}},
        // Text that is not an array of values.
        ArrayCase{"NotAnArray", "{\"a\":1}", fails("malformed"), {}},
        ArrayCase{"NoText", "", fails("malformed"), {}},
        ArrayCase{"Unclosed", "[1,2", fails("malformed"), {}},
        ArrayCase{"UnclosedAfterComma", "[1,", fails("malformed"), {}},
        ArrayCase{"MissingComma", "[1 2]", fails("malformed"), {}},
        ArrayCase{"TrailingComma", "[1,]", fails("malformed"), {}},
        ArrayCase{"LeadingComma", "[,1]", fails("malformed"), {}},
        ArrayCase{"WrongCloser", "[1}", fails("malformed"), {"1"}},
        ArrayCase{"ByteThenWrongCloser", "[-0}", fails("malformed"), {"-0"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Past the limit the bytes are only counted, but each element is still read: a bad one anywhere
// still decides.
TEST(ByteArrays, BeyondTheLimitElementsAreCountedAndStillChecked) {
    std::string text = "[";
    // Builds MAX_PRINT_PAYLOAD + 3 sevens without a closing bracket, so the same prefix can be
    // given three different endings below.
    for (std::size_t i = 0; i < MAX_PRINT_PAYLOAD + 3; ++i) text += i ? ",7" : "7";
    OtherElements other{};

    const std::string closed = text + "]";
    // other.text is a view, so each full text is kept in a named local that outlives the read.
    other.text = closed;
    const auto counted = read_byte_array(other.text, 4, std::ref(other), kMalformed);
    ASSERT_TRUE(counted.has_value());
    // Past the limit the Payload keeps only the count, here 3 more than the limit, and holds no
    // bytes.
    EXPECT_EQ(*counted, Payload::counted_only(MAX_PRINT_PAYLOAD + 3));
    EXPECT_TRUE(counted->bytes().empty());

    const std::string with_bad_last = text + ",256]";
    other.text = with_bad_last;
    // The 256 comes after all the counted elements, yet it still decides the result.
    EXPECT_EQ(read_byte_array(other.text, 4, std::ref(other), kMalformed), fails("no byte: 256"));

    const std::string broken_last = text + ",]";
    other.text = broken_last;
    // A comma followed straight by the bracket is malformed even when it comes after the limit.
    EXPECT_EQ(read_byte_array(other.text, 4, std::ref(other), kMalformed), fails("malformed"));
}

}  // namespace
}  // namespace pos::commands
