/*
 * Tests percent-encoding and percent-decoding with two parameterised tables, one call per row
 * compared with the expected text. The encode rows run the same few strings through several sets,
 * so each row shows which characters one set encodes that another leaves alone. The decode rows
 * mix well-formed escapes with malformed ones that must pass through untouched.
 */
#include "support/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace pos::support {
namespace {

// One encode row: the input text, the set to encode with, and the exact expected output.
struct EncodeCase {
    std::string input;
    PercentEncodeSet set;
    std::string expected;
};

class Utf8PercentEncode : public testing::TestWithParam<EncodeCase> {};

// Non-ASCII input is encoded byte by byte from its UTF-8 form; for example, é becomes %C3%A9.
TEST_P(Utf8PercentEncode, EncodesExactlyTheSetsMembers) {
    EXPECT_EQ(utf8_percent_encode(GetParam().input, GetParam().set), GetParam().expected);
}

using enum PercentEncodeSet;

// The characters that tell the sets apart, each run through every set it does or does not belong to.
INSTANTIATE_TEST_SUITE_P(
    SetMembership, Utf8PercentEncode,
    testing::Values(
        // Controls, DEL and non-ASCII are in every set; "~" and letters in none.
        EncodeCase{"a\x01\x7F~\u00E9", c0_control, "a%01%7F~%C3%A9"},
        EncodeCase{"a\x01\x7F~\u00E9", component, "a%01%7F~%C3%A9"},
        EncodeCase{" \"#<>`'", c0_control, " \"#<>`'"}, EncodeCase{" \"#<>`'", fragment, "%20%22#%3C%3E%60'"},
        EncodeCase{" \"#<>`'", query, "%20%22%23%3C%3E`'"},
        EncodeCase{" \"#<>`'", special_query, "%20%22%23%3C%3E`%27"},
        EncodeCase{" \"#<>`'", path, "%20%22%23%3C%3E%60'"},
        EncodeCase{"?{}^/:;=@[\\]|", query, "?{}^/:;=@[\\]|"},
        EncodeCase{"?{}^/:;=@[\\]|", path, "%3F%7B%7D^/:;=@[\\]|"},
        EncodeCase{"?{}^/:;=@[\\]|", userinfo, "%3F%7B%7D%5E%2F%3A%3B%3D%40%5B%5C%5D%7C"},
        EncodeCase{"$%&+,!'()*", userinfo, "$%&+,!'()*"},
        EncodeCase{"$%&+,!'()*", component, "%24%25%26%2B%2C!'()*"},
        // The standard's examples.
        EncodeCase{"\u2261", userinfo, "%E2%89%A1"}, EncodeCase{"\u203D", userinfo, "%E2%80%BD"},
        EncodeCase{"Say what\u203D", userinfo, "Say%20what%E2%80%BD"}));

struct DecodeCase {
    std::string input;
    std::string expected;
};

class PercentDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, DecodesOnlyWellFormedTriplets) {
    EXPECT_EQ(percent_decode(GetParam().input), GetParam().expected);
}

// A '%' is decoded only when two hex digits of either case follow it; otherwise it is kept. For
// example, "%%41" keeps the first '%' and turns "%41" into 'A', giving "%A". The output need not
// be UTF-8: "%FF" yields the single byte 0xFF, and "%00" yields a NUL byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    testing::Values(DecodeCase{"%25%s%1G", "%%s%1G"}, DecodeCase{"\u203D%25%2E", "\u203D%."},
                    DecodeCase{"%e2%80%bd", "\u203D"}, DecodeCase{"%00", std::string(1, '\0')},
                    DecodeCase{"%FF", "\xFF"}, DecodeCase{"%", "%"}, DecodeCase{"%4", "%4"},
                    DecodeCase{"a%41", "aA"}, DecodeCase{"%%41", "%A"}));

}  // namespace
}  // namespace pos::support
