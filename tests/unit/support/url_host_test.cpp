#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/url.h"

namespace pos::support {
namespace {

struct HostCase {
    std::string input;
    bool is_opaque;
    std::optional<std::string> expected;  // nothing: the host parser fails
};

void PrintTo(const HostCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.input) << (c.is_opaque ? " (opaque)" : " (special)");
}

class HostParser : public testing::TestWithParam<HostCase> {};

TEST_P(HostParser, GivesTheSerialisedHostOrFailure) {
    EXPECT_EQ(parse_host(GetParam().input, GetParam().is_opaque), GetParam().expected);
}

const auto failure = std::nullopt;

// The standard's own table of host parser results, for a special and a non-special URL.
INSTANTIATE_TEST_SUITE_P(
    StandardExamples, HostParser,
    testing::Values(HostCase{"EXAMPLE.COM", false, "example.com"}, HostCase{"EXAMPLE.COM", true, "EXAMPLE.COM"},
                    HostCase{"example%2Ecom", false, "example.com"}, HostCase{"example%2Ecom", true, "example%2Ecom"},
                    HostCase{"fa\u00DF.example", false, "xn--fa-hia.example"},
                    HostCase{"fa\u00DF.example", true, "fa%C3%9F.example"}, HostCase{"0", false, "0.0.0.0"},
                    HostCase{"0", true, "0"}, HostCase{"%30", false, "0.0.0.0"}, HostCase{"%30", true, "%30"},
                    HostCase{"0x", false, "0.0.0.0"}, HostCase{"0x", true, "0x"},
                    HostCase{"0xffffffff", false, "255.255.255.255"}, HostCase{"0xffffffff", true, "0xffffffff"},
                    HostCase{"[0:0::1]", false, "[::1]"}, HostCase{"[0:0::1]", true, "[::1]"},
                    HostCase{"[0:0::1%5D", false, failure}, HostCase{"[0:0::1%5D", true, failure},
                    HostCase{"[0:0::%31]", false, failure}, HostCase{"[0:0::%31]", true, failure},
                    HostCase{"09", false, failure}, HostCase{"09", true, "09"},
                    HostCase{"example.255", false, failure}, HostCase{"example.255", true, "example.255"},
                    HostCase{"example^example", false, failure}, HostCase{"example^example", true, failure}));

// The IPv4 number forms: octal, hexadecimal, fewer than four parts, and the limits of each part.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, HostParser,
    testing::Values(HostCase{"0300.0250.0.1", false, "192.168.0.1"}, HostCase{"0xC0.0xa8.0.1", false, "192.168.0.1"},
                    HostCase{"3232235521", false, "192.168.0.1"}, HostCase{"192.168.1", false, "192.168.0.1"},
                    HostCase{"192.11010049", false, "192.168.0.1"}, HostCase{"1.2.3.4.", false, "1.2.3.4"},
                    HostCase{"0x.0x.0", false, "0.0.0.0"}, HostCase{"4294967295", false, "255.255.255.255"},
                    HostCase{"4294967296", false, failure}, HostCase{"0x100000000", false, failure},
                    HostCase{"1.2.3.256", false, failure}, HostCase{"1.256.3.4", false, failure},
                    HostCase{"1.2.65536", false, failure}, HostCase{"1.2.3.4.5", false, failure},
                    HostCase{"08.1.2.3", false, failure}, HostCase{"1.2.3.09", false, failure},
                    HostCase{"foo.0x", false, failure}, HostCase{"foo.1", false, failure},
                    HostCase{"99999999999999999999999", false, failure},
                    // A number-like label that is not last does not make an address.
                    HostCase{"1.foo", false, "1.foo"}, HostCase{"0x1g", false, "0x1g"}));

// IPv6: compression of the first longest zero run only, the dotted tail, and malformed forms.
INSTANTIATE_TEST_SUITE_P(
    Ipv6, HostParser,
    testing::Values(HostCase{"[::]", false, "[::]"}, HostCase{"[ABCD::]", false, "[abcd::]"},
                    HostCase{"[1:0:0:2:0:0:0:3]", false, "[1:0:0:2::3]"},
                    HostCase{"[1:0:0:2:0:0:3:4]", false, "[1::2:0:0:3:4]"},
                    HostCase{"[0:1:0:1:0:1:0:1]", false, "[0:1:0:1:0:1:0:1]"},
                    HostCase{"[::1:2:3:4:5:6:7]", false, "[0:1:2:3:4:5:6:7]"},
                    HostCase{"[1:2:3:4:5:6:7::]", false, "[1:2:3:4:5:6:7:0]"},
                    HostCase{"[0001:0002::00ff]", false, "[1:2::ff]"},
                    HostCase{"[::ffff:192.168.0.1]", false, "[::ffff:c0a8:1]"},
                    HostCase{"[1:2:3:4:5:6:1.2.3.4]", false, "[1:2:3:4:5:6:102:304]"},
                    HostCase{"[1:2:3:4:5:6:7:8:9]", false, failure}, HostCase{"[1::2::3]", false, failure},
                    HostCase{"[:1]", false, failure}, HostCase{"[1:2:3]", false, failure},
                    HostCase{"[1:2:3:]", false, failure}, HostCase{"[12345::]", false, failure},
                    HostCase{"[::1.2.3]", false, failure}, HostCase{"[::1.2.3.4.5]", false, failure},
                    HostCase{"[::01.2.3.4]", false, failure}, HostCase{"[::1.2.3.256]", false, failure},
                    HostCase{"[1:2:3:4:5:6:7:1.2.3.4]", false, failure}, HostCase{"[::1", false, failure},
                    HostCase{"[]", false, failure}, HostCase{"[", false, failure}));

// Domains through UTS #46 with the standard's options: hyphen placement, empty labels and label
// length are not errors; disallowed code points, bad Punycode, joiners and bidi rules are; so are
// an empty result and a forbidden domain code point.
INSTANTIATE_TEST_SUITE_P(
    Domains, HostParser,
    testing::Values(HostCase{"-x-.example", false, "-x-.example"}, HostCase{"ab--c", false, "ab--c"},
                    HostCase{"\u00E9-.example", false, "xn----9fa.example"}, HostCase{"a..b", false, "a..b"},
                    HostCase{"example.com.", false, "example.com."},
                    HostCase{"\u00E9" + std::string(70, 'a'), false,
                             "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-9cg"},
                    HostCase{"XN--LS8H", false, "xn--ls8h"},
                    // Longer than the input and then some: ICU is asked a second time with room.
                    HostCase{"\u00DF.\u00DF.\u00DF.\u00DF.\u00DF.\u00DF", false,
                             "xn--zca.xn--zca.xn--zca.xn--zca.xn--zca.xn--zca"}, HostCase{"\uFF27\uFF4F.com", false, "go.com"},
                    HostCase{"%E2%98%95.example", false, "xn--53h.example"},
                    HostCase{"a\u3002b", false, "a.b"}, HostCase{"xn--pokxncvks", false, failure},
                    HostCase{"\u00AD", false, failure}, HostCase{"a\u200Db", false, failure},
                    HostCase{"\u05D0a.example", false, failure}, HostCase{"\uFDD0.example", false, failure},
                    HostCase{"%FF.example", false, failure}, HostCase{"a%00b", false, failure},
                    HostCase{"a b", false, failure}, HostCase{"a%25b", false, failure},
                    HostCase{"a<b", false, failure}, HostCase{"a\x7F" "b", false, failure}));

// An opaque host refuses only the forbidden host code points; it percent-encodes C0 controls and
// non-ASCII and keeps everything else, case and percent signs included.
INSTANTIATE_TEST_SUITE_P(
    Opaque, HostParser,
    testing::Values(HostCase{"", true, ""}, HostCase{"a%zz\x01\x7F", true, "a%zz%01%7F"},
                    HostCase{"!$&'()*+,;=_~\"`{}%", true, "!$&'()*+,;=_~\"`{}%"}, HostCase{"a b", true, failure},
                    HostCase{"a<b", true, failure}, HostCase{"a|b", true, failure}, HostCase{"a@b", true, failure}));

}  // namespace
}  // namespace pos::support
