/*
 * Tests how printer addresses are read as numeric socket addresses and how a host and port are
 * joined into text. A parameterised suite passes each NumericCase text to
 * parse_numeric_socket_address. When the case gives an expected form, the result, rendered by
 * testing::to_string, must equal it; otherwise there must be no result. IPv4 must be an exact
 * dotted quad with no leading zeros, spaces, hex or single-number forms, and a port of at most
 * 65535. IPv6 must be bracketed and is rendered as all eight groups in lowercase hex without
 * leading zeros, with an optional decimal zone.
 */
#include "commands/printer_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/scripted_net.h"

namespace pos::commands {
namespace {

using platform::SocketAddress;

// One table row: the input text and, only when it must parse, its canonical rendering.
struct NumericCase {
    std::string text;
    std::optional<std::string> address;  // as written by testing::to_string; none: not numeric
};

// Lets gtest name a failing parameter by its quoted input text.
void PrintTo(const NumericCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NumericSocketAddress : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericSocketAddress, IsRecognisedExactly) {
    const auto parsed = parse_numeric_socket_address(GetParam().text);
    // Presence is checked first, because comparing renderings only makes sense once both sides
    // agree that the text parsed.
    ASSERT_EQ(parsed.has_value(), GetParam().address.has_value());
    if (parsed) {
        EXPECT_EQ(testing::to_string(*parsed), *GetParam().address);
    }
}

// Rejections cover leading zeros (even "00"), octets above 255 or of four digits, three or five
// octets, a missing, empty, non-digit, repeated or too-large port, spaces around parts, hex octets
// and a single 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, NumericSocketAddress,
    ::testing::Values(NumericCase{"192.168.1.50:9100", "192.168.1.50:9100"},
                      NumericCase{"0.0.0.0:1", "0.0.0.0:1"},
                      NumericCase{"255.255.255.255:65535", "255.255.255.255:65535"},
                      NumericCase{"10.0.0.1:0", "10.0.0.1:0"},
                      NumericCase{"192.168.001.50:9100", std::nullopt},  // leading zero
                      NumericCase{"01.2.3.4:9100", std::nullopt}, NumericCase{"00.2.3.4:9100", std::nullopt},
                      NumericCase{"256.1.1.1:9100", std::nullopt}, NumericCase{"1.2.3:9100", std::nullopt},
                      NumericCase{"1.2.3.4.5:9100", std::nullopt}, NumericCase{"1.2.3.4:65536", std::nullopt},
                      NumericCase{"1.2.3.4:9100:9100", std::nullopt}, NumericCase{"1.2.3.4", std::nullopt},
                      NumericCase{"1.2.3.4:", std::nullopt}, NumericCase{"1.2.3.4:91x", std::nullopt},
                      NumericCase{" 1.2.3.4:9100", std::nullopt}, NumericCase{"1.2.3.4 :9100", std::nullopt},
                      NumericCase{"0x7f.0.0.1:9100", std::nullopt},
                      NumericCase{"2130706433:9100", std::nullopt},
                      NumericCase{"1234.1.1.1:9100", std::nullopt}));

// "::" is filled with zero groups, so "[1::8]" gains six zeros. A trailing dotted quad fills the
// last two groups: 192.168 gives c0a8, and 1.50 gives 0x0132, shown as 132. A zone must be decimal
// and at most 4294967295, loses leading zeros ("%0003" gives "%3") and may not be a name such as
// "eth0".
INSTANTIATE_TEST_SUITE_P(
    Ipv6, NumericSocketAddress,
    ::testing::Values(
        NumericCase{"[fe80::1]:9100", "[fe80:0:0:0:0:0:0:1]:9100"},
        NumericCase{"[fe80::1%3]:9100", "[fe80:0:0:0:0:0:0:1%3]:9100"},
        NumericCase{"[fe80::1%0003]:9100", "[fe80:0:0:0:0:0:0:1%3]:9100"},
        NumericCase{"[::1%4294967295]:1", "[0:0:0:0:0:0:0:1%4294967295]:1"},
        NumericCase{"[::]:1", "[0:0:0:0:0:0:0:0]:1"}, NumericCase{"[::1]:9100", "[0:0:0:0:0:0:0:1]:9100"},
        NumericCase{"[1:2:3:4:5:6:7:8]:9100", "[1:2:3:4:5:6:7:8]:9100"},
        NumericCase{"[1:2:3:4:5:6:7::]:9100", "[1:2:3:4:5:6:7:0]:9100"},
        NumericCase{"[::2:3:4:5:6:7:8]:9100", "[0:2:3:4:5:6:7:8]:9100"},
        NumericCase{"[1::8]:9100", "[1:0:0:0:0:0:0:8]:9100"},
        NumericCase{"[ABCD:ef01::0000]:9100", "[abcd:ef01:0:0:0:0:0:0]:9100"},
        NumericCase{"[::ffff:192.168.1.50]:9100", "[0:0:0:0:0:ffff:c0a8:132]:9100"},
        NumericCase{"[::1.2.3.4]:9100", "[0:0:0:0:0:0:102:304]:9100"},
        NumericCase{"[1:2:3:4:5:6:1.2.3.4]:9100", "[1:2:3:4:5:6:102:304]:9100"},
        NumericCase{"fe80::1:9100", std::nullopt},  // bare: no brackets
        NumericCase{"[fe80::1]", std::nullopt}, NumericCase{"[fe80::1]:", std::nullopt},
        NumericCase{"[fe80::1]:65536", std::nullopt}, NumericCase{"[fe80::1]:9100:9100", std::nullopt},
        NumericCase{"[fe80::1%]:9100", std::nullopt}, NumericCase{"[fe80::1%eth0]:9100", std::nullopt},
        NumericCase{"[fe80::1%4294967296]:9100", std::nullopt}, NumericCase{"[fe80::1]9100", std::nullopt},
        NumericCase{"[1:2:3:4:5:6:7:8:9]:9100", std::nullopt},
        NumericCase{"[1:2:3:4:5:6:7]:9100", std::nullopt},
        NumericCase{"[1:2:3:4:5:6:7:8::]:9100", std::nullopt}, NumericCase{"[1::2::3]:9100", std::nullopt},
        NumericCase{"[:::1]:9100", std::nullopt}, NumericCase{"[:1::2]:9100", std::nullopt},
        NumericCase{"[12345::1]:9100", std::nullopt}, NumericCase{"[g::1]:9100", std::nullopt},
        NumericCase{"[1.2.3.4]:9100", std::nullopt}, NumericCase{"[1.2.3.4::]:9100", std::nullopt},
        NumericCase{"[::ffff:01.2.3.4]:9100", std::nullopt},
        NumericCase{"[1:2:3:4:5:6:7:1.2.3.4]:9100", std::nullopt},
        NumericCase{"[::1.2.3.4:5]:9100", std::nullopt}, NumericCase{"[ ::1]:9100", std::nullopt}));

// printer_address_text only joins with a colon. An unbracketed IPv6 host gives the ambiguous
// "fe80::1:9100", and the length-3 string_view shows that an embedded NUL byte is kept.
TEST(PrinterAddressText, JoinsHostAndPortWithoutBrackets) {
    EXPECT_EQ(printer_address_text("192.168.1.50", 9100), "192.168.1.50:9100");
    EXPECT_EQ(printer_address_text("fe80::1", 9100), "fe80::1:9100");
    EXPECT_EQ(printer_address_text("[fe80::1]", 1), "[fe80::1]:1");
    EXPECT_EQ(printer_address_text("printer", 65535), "printer:65535");
    EXPECT_EQ(printer_address_text(std::string_view("a\0b", 3), 7), std::string("a\0b:7", 5));
}

}  // namespace
}  // namespace pos::commands
