/*
 * Tests read_json_body, the check a JSON request body passes before commands read their arguments,
 * through gtest tables. Any well-formed JSON text is taken with its text and the caller's reader
 * kept; anything else is refused with simdjson's message for the expected error code. A port table
 * splices numbers into a body and compares what the check says with what read_argument says of the
 * same text. The last tests show that the check hands on each long array of plain byte values, and
 * that read_argument<Payload> then gives those handed-on bytes.
 */
#include "commands/json_body.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "commands/read_argument.h"

namespace pos::commands {
namespace {

// Builds depth opening brackets followed by as many closers, so nested(3) is "[[[]]]"; 1024 is
// taken and 1025 fails with DEPTH_ERROR.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// ---- every JSON text is taken, whatever it holds ----

struct AcceptedCase {
    // Used both as the test name suffix and as what gtest prints for the case, so it must be a
    // unique identifier.
    const char* label;
    std::string text;
};
// gtest prints a parameter through this overload, so a failure shows the label instead of a text
// that may be thousands of characters long.
void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.label; }

class JsonBodiesTaken : public ::testing::TestWithParam<AcceptedCase> {};

// The two-argument form is checked here, and the body must hold the very reader it was given.
TEST_P(JsonBodiesTaken, KeepTheirTextAndTheCallersReader) {
    const JsonReader reader = make_json_reader();
    const auto body = read_json_body(GetParam().text, reader);
    ASSERT_TRUE(body.has_value()) << body.error();
    // The kept text must match the input byte for byte, including the surrounding white space of
    // the WhiteSpaceAround and Number cases.
    EXPECT_EQ(body->text.view(), GetParam().text);
    EXPECT_EQ(body->reader, reader);
}

// The generator turns each label into the test name, so labels must stay distinct and made of
// letters only.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonBodiesTaken,
    ::testing::Values(AcceptedCase{"Object", R"({"printerName":"Kitchen","data":[27,64,10]})"},
                      AcceptedCase{"WhiteSpaceAround", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n "},
                      AcceptedCase{"EmptyArray", "[]"}, AcceptedCase{"String", R"("text")"},
                      AcceptedCase{"Number", " 9100 "}, AcceptedCase{"MinusZero", "-0"},
                      AcceptedCase{"Literals", "[true,false,null]"}, AcceptedCase{"Null", "null"},
                      // What JSON.stringify(2**64) makes, and every other integer beyond 64 bits.
                      AcceptedCase{"IntegerBeyond64Bits",
                                   R"({"host":"h","port":18446744073709552000,"data":[1]})"},
                      AcceptedCase{"NegativeIntegerBeyond64Bits", "[-9223372036854775809]"},
                      AcceptedCase{"IntegerBeyond64BitsAlone", "18446744073709551616"},
                      AcceptedCase{"IntegerOf300Digits", "[1" + std::string(300, '0') + "]"},
                      AcceptedCase{"LargestDouble", "[1.7976931348623157e308,-1.7976931348623157e308]"},
                      AcceptedCase{"SmallestDouble", "[4.9e-324]"},
                      // Below the smallest double a number is zero, not out of range.
                      AcceptedCase{"UnderflowIsZero", "[1e-400,-1e-400]"},
                      AcceptedCase{"LongFractionAlone", "0." + std::string(2000, '0') + "1"},
                      AcceptedCase{"Escapes", R"(["Caf\u00e9 \ud83d\ude00 \"\\\/\b\f\n\r\t"])"},
                      AcceptedCase{"RepeatedKey", R"({"a":1,"a":2})"},
                      AcceptedCase{"DeepestNesting", nested(1024)}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- anything else is refused with the JSON reader's message ----

struct RefusedCase {
    const char* label;
    std::string text;
    // Compared through simdjson::error_message, so the check must return the library's text
    // unchanged.
    simdjson::error_code error;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class JsonBodiesRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JsonBodiesRefused, WithTheReadersMessage) {
    // The one-argument form is used, with no reader passed.
    const auto body = read_json_body(GetParam().text);
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), simdjson::error_message(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonBodiesRefused,
    ::testing::Values(RefusedCase{"Empty", "", simdjson::EMPTY},
                      RefusedCase{"WhiteSpaceOnly", " \n", simdjson::EMPTY},
                      RefusedCase{"Unclosed", R"({"printerName":)", simdjson::TAPE_ERROR},
                      RefusedCase{"TrailingComma", "[1,]", simdjson::TAPE_ERROR},
                      RefusedCase{"MissingComma", "[1 2]", simdjson::TAPE_ERROR},
                      RefusedCase{"MissingColon", R"({"a" 1})", simdjson::TAPE_ERROR},
                      RefusedCase{"NameNotAString", "{1:2}", simdjson::TAPE_ERROR},
                      RefusedCase{"SingleQuotes", "['a']", simdjson::TAPE_ERROR},
                      RefusedCase{"NotANumber", "[NaN]", simdjson::TAPE_ERROR},
                      RefusedCase{"SecondValueAfterAnObject", "{} x", simdjson::TRAILING_CONTENT},
                      RefusedCase{"SecondArray", "[1] [2]", simdjson::TRAILING_CONTENT},
                      RefusedCase{"ExtraCloser", "{}}", simdjson::TRAILING_CONTENT},
                      RefusedCase{"SecondNumber", "5 6", simdjson::TRAILING_CONTENT},
                      RefusedCase{"SecondString", R"("a" "b")", simdjson::TRAILING_CONTENT},
                      RefusedCase{"LeadingZero", "[01]", simdjson::NUMBER_ERROR},
                      RefusedCase{"BareFractionPoint", "1.", simdjson::NUMBER_ERROR},
                      RefusedCase{"BeyondTheDoubleRange", R"({"host":"h","port":9100,"data":[1],"x":1e400})",
                                  simdjson::NUMBER_ERROR},
                      RefusedCase{"BeyondTheDoubleRangeNegative", "[-1e400]", simdjson::NUMBER_ERROR},
                      RefusedCase{"JustBeyondTheLargestDouble", "[1.8e308]", simdjson::NUMBER_ERROR},
                      RefusedCase{"IntegerOf400Digits", "[1" + std::string(400, '0') + "]",
                                  simdjson::NUMBER_ERROR},
                      RefusedCase{"LoneSurrogate", R"(["\ud800"])", simdjson::STRING_ERROR},
                      RefusedCase{"UnknownEscape", R"(["\x41"])", simdjson::STRING_ERROR},
                      RefusedCase{"RawTabInAString", "[\"a\tb\"]", simdjson::UNESCAPED_CHARS},
                      RefusedCase{"IllFormedUtf8", "[\"\xFF\"]", simdjson::UTF8_ERROR},
                      RefusedCase{"BrokenLiteral", "[nul]", simdjson::INCORRECT_TYPE},
                      RefusedCase{"TooDeep", nested(1025), simdjson::DEPTH_ERROR}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the check and the argument reader read numbers alike ----

struct PortCase {
    const char* label;
    std::string port;
    // What the argument reader says of the port; for a number the check refuses, the reason is the
    // reader's message and equals what the check says.
    std::string reason;
    // Whether read_json_body accepts the whole body; reason is compared with the check's error
    // only when this is false.
    bool taken;
};
void PrintTo(const PortCase& c, std::ostream* out) { *out << c.label; }

class PortNumbers : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortNumbers, AreTakenExactlyWhenTheArgumentReaderCanDescribeThem) {
    const PortCase& c = GetParam();
    // For TwoToThe64 the text becomes {"host":"h","port":18446744073709552000,"data":[1]}.
    const std::string text = R"({"host":"h","port":)" + c.port + R"(,"data":[1]})";
    const MatchedGrants grants = std::vector<context::CommandGrant>{};

    // The argument reader on the text as it stands, whether or not the check would take it.
    const CommandRequest unchecked{"print_tcp_raw", json_body(text), "main", {}};
    CallArguments arguments(unchecked);
    const auto port = read_argument<std::uint16_t>("print_tcp_raw", "port", arguments, grants);
    // Every port in the table lies outside u16, so the reader must fail on each of them.
    ASSERT_FALSE(port.has_value());
    EXPECT_EQ(port.error().message, "invalid args `port` for command `print_tcp_raw`: " + c.reason);

    const auto body = read_json_body(text);
    EXPECT_EQ(body.has_value(), c.taken);
    // The extra !body keeps error() from being read on a body that was wrongly taken; the line
    // above has already reported that mismatch.
    if (!c.taken && !body) {
        EXPECT_EQ(body.error(), c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortNumbers,
    ::testing::Values(
        PortCase{"TwoToThe64", "18446744073709552000",
                 "invalid type: floating point `1.8446744073709552e+19`, expected u16", true},
        PortCase{"NegativeBeyond64Bits", "-9223372036854775809",
                 "invalid type: floating point `-9.223372036854776e+18`, expected u16", true},
        PortCase{"LargestDouble", "1.7976931348623157e308",
                 "invalid type: floating point `1.7976931348623157e+308`, expected u16", true},
        PortCase{"Underflow", "1e-400", "invalid type: floating point `0.0`, expected u16", true},
        PortCase{"BeyondTheDoubleRange", "1e400", simdjson::error_message(simdjson::NUMBER_ERROR), false},
        PortCase{"IntegerBeyondTheDoubleRange", "1" + std::string(400, '0'),
                 simdjson::error_message(simdjson::NUMBER_ERROR), false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- long byte arrays are read once, by the check ----

// `count` plain byte values, written as JSON array elements with `separator` between them.
std::string plain_bytes(std::size_t count, std::string_view separator = ",") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += separator;
        // (i * 37) % 256 always lies in 0..255, giving 0, 37, 74 and so on, with i = 7 wrapping to
        // 3, so every element is a byte.
        text += std::to_string((i * 37) % 256);
    }
    return text;
}

// A body whose arrays are compared with the offset and count the check reports.
struct ByteArraysCase {
    const char* label;
    std::string text;
    // Each array handed on: where its "[" stands, and how many bytes it holds.
    std::vector<std::pair<std::size_t, std::size_t>> arrays;
};
void PrintTo(const ByteArraysCase& c, std::ostream* out) { *out << c.label; }

class ByteArraysOfTheCheck : public ::testing::TestWithParam<ByteArraysCase> {};

TEST_P(ByteArraysOfTheCheck, AreHandedOnWhenLongAndPlain) {
    const auto body = read_json_body(GetParam().text);
    ASSERT_TRUE(body.has_value()) << body.error();
    std::vector<std::pair<std::size_t, std::size_t>> arrays;
    // at is an index into the body text, so it must land on the array's opening bracket.
    for (const auto& array : body->byte_arrays) {
        arrays.emplace_back(array.at, array.bytes.size());
        EXPECT_EQ(GetParam().text[array.at], '[');
    }
    // The match is exact and in order, so any array the check hands on beyond those listed fails
    // the test.
    EXPECT_EQ(arrays, GetParam().arrays);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteArraysOfTheCheck,
    ::testing::Values(
        ByteArraysCase{"PrintJob", R"({"printerName":"K","data":[)" + plain_bytes(64) + "]}", {{26, 64}}},
        ByteArraysCase{"TooShortToKeep", R"({"data":[)" + plain_bytes(63) + "]}", {}},
        ByteArraysCase{"WhiteSpaceBetween", "{\"data\": [ " + plain_bytes(64, " ,\n\t") + " ] }", {{9, 64}}},
        ByteArraysCase{"OneElementNotAByte", R"({"data":[)" + plain_bytes(64) + ",256]}", {}},
        ByteArraysCase{"OneElementWithAFraction", R"({"data":[1.0,)" + plain_bytes(64) + "]}", {}},
        ByteArraysCase{"SeveralInTheirOrder",
                       R"({"a":[)" + plain_bytes(64) + R"(],"b":{"c":[[)" + plain_bytes(100) + "]]}}",
                       {{5, 64}, {5 + plain_bytes(64).size() + 13, 100}}},
        ByteArraysCase{"InsideAnArrayOfOtherValues", "[\"x\",[" + plain_bytes(70) + "],7]", {{5, 70}}},
        ByteArraysCase{"BeyondAnyJobCounted",
                       R"({"data":[)" + plain_bytes(MAX_PRINT_PAYLOAD + 3) + "]}",
                       {{8, MAX_PRINT_PAYLOAD + 3}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The argument reader takes an array that the check read, as the check read it.
TEST(ByteArraysOfTheCheckRead, AreTakenByTheArgumentReader) {
    auto body = read_json_body(R"({"printerName":"K","data":[)" + plain_bytes(64) + "]}");
    ASSERT_TRUE(body.has_value());
    ASSERT_EQ(body->byte_arrays.size(), 1u);
    // What the check handed on, not the text, is what the reader gives.
    body->byte_arrays[0].bytes = Payload(std::vector<std::uint8_t>(64, 7));
    // The body is moved into the request, so body must not be used after this line.
    const CommandRequest request{"print_raw", std::move(*body), "main", {}};
    CallArguments arguments(request);
    const MatchedGrants grants = std::vector<context::CommandGrant>{};
    const auto data = read_argument<Payload>("print_raw", "data", arguments, grants);
    ASSERT_TRUE(data.has_value());
    // Only the handed-on sevens satisfy this; a fresh parse of the text would give 0, 37, 74 and
    // so on.
    EXPECT_EQ(data->bytes(), std::vector<std::uint8_t>(64, 7));
}

}  // namespace
}  // namespace pos::commands
