/*
 * Checks that render_receipt_text turns a printer byte stream into the text the paper would show,
 * and checks the layout of hex_dump. Each RenderCase is one gtest parameter: its bytes go in, and
 * the printed string must come out exactly. Sequences that start with 0x1b or 0x1d are dropped
 * along with their argument bytes. Each cut becomes the CUT line. A stream that ends inside a
 * sequence stops without reading past its end.
 */
#include "receipt_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pos::demo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each char as one byte, so the cases can be written partly as text and partly as byte
// lists.
Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Concatenates the parts in the order given, so a case reads as a sequence, then text, then
// another sequence.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct RenderCase {
    std::string name;
    Bytes bytes;
    std::string printed;
};

// Without this, gtest would print each failing case as its raw bytes.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class RenderReceiptText : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderReceiptText, ShowsWhatThePaperWouldShow) {
    EXPECT_EQ(render_receipt_text(GetParam().bytes), GetParam().printed);
}

// The line each cut is expected to become, with a newline on both sides, so a cut after "a" and
// before "b" gives "a" + CUT + "b".
const std::string CUT = "\n- - - - - - cut - - - - - -\n";

// gtest builds each test's name from the name field, so every name must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderReceiptText,
    ::testing::Values(
        RenderCase{"plain_text", text_bytes("Coffee 2.50\nTOTAL 2.50\n"), "Coffee 2.50\nTOTAL 2.50\n"},
        RenderCase{"empty", {}, ""},
        // The till's receipt: initialise, text, full cut.
        RenderCase{"initialise_text_cut", join({{0x1b, 0x40}, text_bytes("Thank you!\n"), {0x1d, 0x56, 0x00}}),
                   "Thank you!\n" + CUT},
        // Argument bytes of a sequence are not text, even when they are printable.
        RenderCase{"bold_and_centre_arguments", join({{0x1b, 'E', '1', 0x1b, 'a', '1'}, text_bytes("TOTAL\n")}),
                   "TOTAL\n"},
        RenderCase{"print_mode_argument", join({{0x1b, '!', 'A'}, text_bytes("Big\n")}), "Big\n"},
        RenderCase{"character_size", join({{0x1d, '!', 0x11}, text_bytes("x")}), "x"},
        RenderCase{"cut_with_feed", join({text_bytes("a"), {0x1d, 0x56, 66, 'z'}, text_bytes("b")}), "a" + CUT + "b"},
        RenderCase{"other_controls_dropped", Bytes{'a', 0x00, 0x07, '\t', 'b', '\r', '\n'}, "a\tb\n"},
        // A stream cut short inside a sequence ends without reading past its end.
        RenderCase{"ends_inside_sequence", join({text_bytes("a"), {0x1b}}), "a"},
        RenderCase{"ends_inside_argument", join({text_bytes("a"), {0x1b, 'E'}}), "a"},
        RenderCase{"ends_inside_cut", join({text_bytes("a"), {0x1d, 0x56}}), "a" + CUT},
        // Bytes above 0x7f pass through (a code page's characters).
        RenderCase{"high_bytes_kept", Bytes{0xe9, '\n'}, "\xe9\n"}),
    [](const auto& info) { return info.param.name; });

// Eighteen bytes from 0xf0: the first sixteen (0xf0 to 0xff) fill the line at offset 00000000. The
// uint8_t cast wraps 0xf0+16 and 0xf0+17 to 00 and 01, which go on the line at offset 00000010.
TEST(HexDump, SixteenBytesALineWithOffsets) {
    Bytes bytes(18);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xf0 + i);
    EXPECT_EQ(hex_dump(bytes),
              "00000000  f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff\n"
              "00000010  00 01\n");
    // Empty input gives no offset line at all.
    EXPECT_EQ(hex_dump({}), "");
}

}  // namespace
}  // namespace pos::demo
