/*
 * Checks the JSON string writers. A parameterised table feeds json_string each text and compares
 * its quoted, escaped output with the expected JSON. It then parses that output back with simdjson
 * to confirm it is valid JSON and, for well-formed UTF-8 input, that it decodes to the original
 * text. Two plain tests cover the compact string-array form and show that the write_ functions
 * append to a buffer that already holds text.
 */
#include "support/json_writer.h"

#include <gtest/gtest.h>

#include <simdjson.h>

#include <string>
#include <vector>

namespace pos::support {
namespace {

// One table row. The label becomes the test name, so it must be unique and made of letters, digits
// and underscores only.
struct StringCase {
    const char* label;
    std::string text;
    std::string json;
    // Well-formed input must read back unchanged.
    bool round_trips = true;
};

class JsonStrings : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStrings, AreQuotedAndEscaped) {
    const auto& c = GetParam();
    const auto json = json_string(c.text);
    EXPECT_EQ(json, c.json);

    simdjson::dom::parser parser;
    std::string_view read_back;
    // ASSERT stops the case on a parse error, before an unset read_back is compared; the JSON is
    // printed with the failure.
    ASSERT_EQ(parser.parse(json).get(read_back), simdjson::SUCCESS) << json;
    if (c.round_trips) {
        EXPECT_EQ(read_back, c.text);
    }
}

// Rows marked false hold ill-formed UTF-8, which the writer replaces with U+FFFD (EF BF BD), so
// the parsed text differs from the input. The truncated sequence E2 82 before "!" gives one
// replacement, while the encoded surrogate ED A0 80 gives three.
const StringCase kStringCases[] = {
    {"Empty", "", R"("")"},
    {"Plain", "Kitchen printer", R"("Kitchen printer")"},
    {"QuoteAndBackslash", R"(a"b\c)", R"("a\"b\\c")"},
    {"ShortEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"OtherControls", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
    {"DeleteAndSlashStay", "\x7f/", "\"\x7f/\""},
    {"UnicodeStays", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "\"Caf\xC3\xA9 \xF0\x9F\x98\x80\""},
    {"ScriptLineBreaksEscaped", "a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
    {"IllFormedByte", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"", false},
    {"TruncatedSequenceIsOneReplacement", "\xE2\x82" "!", "\"\xEF\xBF\xBD!\"", false},
    {"EncodedSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
};

// The name generator labels each instance by its row's label instead of its index.
INSTANTIATE_TEST_SUITE_P(Table, JsonStrings, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(JsonStringArrays, AreCompactAndInOrder) {
    EXPECT_EQ(json_string_array({}), "[]");
    const std::vector<std::string> one{"Kitchen"};
    EXPECT_EQ(json_string_array(one), R"(["Kitchen"])");
    const std::vector<std::string> several{"B", "", "A \"x\""};
    EXPECT_EQ(json_string_array(several), R"(["B","","A \"x\""])");
}

// The write_ functions add to whatever out already holds, so callers can assemble larger documents
// piece by piece.
TEST(JsonWriting, AppendsToWhatIsThere) {
    std::string out = "[";
    write_json_string(out, "a");
    out += ',';
    out += kJsonNull;
    out += ',';
    const std::vector<std::string> items{"b"};
    write_json_string_array(out, items);
    out += ']';
    EXPECT_EQ(out, R"(["a",null,["b"]])");
}

}  // namespace
}  // namespace pos::support
