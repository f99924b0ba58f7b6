/*
 * Table-driven check of is_queue_name and queue_resource. is_queue_name accepts only names CUPS
 * can hold. queue_resource builds "/printers/" followed by the name, keeping letters, digits and
 * "-_.~" and writing every other byte as %XX. Refused names include the empty name, names over 127
 * bytes, "." and "..", anything with a slash, backslash, "#", "?", quote, blank or control byte,
 * and ill-formed UTF-8. Each row is one gtest parameter named by its label.
 */
#include "platform/linux/cups_queue_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace pos::platform::cups {
namespace {

// One table row: the name, and the resource it must map to, or none where it must be refused.
struct QueueNameCase {
    const char* label;
    std::string name;
    std::optional<std::string> resource;  // none: CUPS cannot hold the name
};
// Lets gtest show the label instead of the name's bytes, some of which are control bytes or not
// UTF-8.
void PrintTo(const QueueNameCase& c, std::ostream* out) { *out << c.label; }

class CupsQueueNames : public ::testing::TestWithParam<QueueNameCase> {};

// queue_resource is called only for accepted names, so this test does not fix its result for
// refused ones.
TEST_P(CupsQueueNames, OnlyNamesCupsCanHoldAreLookedUpAndEveryOtherByteIsEncoded) {
    const QueueNameCase& c = GetParam();
    // Ties acceptance to the row: a row with a resource must be accepted, a row without one
    // refused.
    EXPECT_EQ(is_queue_name(c.name), c.resource.has_value());
    if (c.resource) {
        EXPECT_EQ(queue_resource(c.name), *c.resource);
    }
}

// The percent row shows why "%" itself is encoded: "%4Bitchen" becomes "%254Bitchen", so the name
// cannot read as an escape of "Kitchen". The length limit is exact: 127 bytes pass and 128 fail.
// The Nul row uses the length constructor so the zero byte stays inside its eight-byte string.
INSTANTIATE_TEST_SUITE_P(
    Table, CupsQueueNames,
    ::testing::Values(
        QueueNameCase{"Plain", "Kitchen", "/printers/Kitchen"},
        QueueNameCase{"UnreservedPunctuation", "Front-Desk_2.~", "/printers/Front-Desk_2.~"},
        QueueNameCase{"PercentCannotEscapeAnotherName", "%4Bitchen", "/printers/%254Bitchen"},
        QueueNameCase{"AtSign", "Bar@Front", "/printers/Bar%40Front"},
        QueueNameCase{"NonAscii", "K\u00FCche", "/printers/K%C3%BCche"},
        QueueNameCase{"OtherPunctuation", "a:b;c=d&e+f!g", "/printers/a%3Ab%3Bc%3Dd%26e%2Bf%21g"},
        QueueNameCase{"Longest", std::string(127, 'K'), "/printers/" + std::string(127, 'K')},
        // Dots are names like any other, except where the resource would be a dot segment.
        QueueNameCase{"ThreeDots", "...", "/printers/..."},
        QueueNameCase{"LeadingDot", ".hidden", "/printers/.hidden"},
        QueueNameCase{"TwoDotsInside", "a..b", "/printers/a..b"}, QueueNameCase{"Dot", ".", std::nullopt},
        QueueNameCase{"DotDot", "..", std::nullopt},
        QueueNameCase{"TooLong", std::string(128, 'K'), std::nullopt},
        QueueNameCase{"Empty", "", std::nullopt}, QueueNameCase{"PathUp", "../admin", std::nullopt},
        QueueNameCase{"Slash", "Kitchen/jobs", std::nullopt},
        QueueNameCase{"Backslash", "Kitchen\\jobs", std::nullopt},
        QueueNameCase{"Fragment", "a#b", std::nullopt},
        QueueNameCase{"Query", "Kitchen?which-jobs=all", std::nullopt},
        QueueNameCase{"SingleQuote", "Bob's", std::nullopt},
        QueueNameCase{"DoubleQuote", "Bar \"Main\"", std::nullopt},
        QueueNameCase{"Blank", "Front Desk", std::nullopt},
        QueueNameCase{"HeaderInjection", "Kitchen\r\nX-Extra: 1", std::nullopt},
        QueueNameCase{"Tab", "Kitchen\t", std::nullopt}, QueueNameCase{"Delete", "Kitchen\x7F", std::nullopt},
        QueueNameCase{"Nul", std::string("Kit\0chen", 8), std::nullopt},
        QueueNameCase{"IllFormedUtf8",
                      "K\xFF\xFE"
                      "che",
                      std::nullopt},
        QueueNameCase{"TruncatedUtf8", "K\xC3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pos::platform::cups
