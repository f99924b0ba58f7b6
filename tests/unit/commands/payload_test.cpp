/*
 * Tests how a payload keeps its bytes and its length, whether it is built byte by byte or handed
 * over as a whole vector, and which refusal check_payload gives for it. The table drives
 * PayloadBuilder through built_of and compares size(), the kept bytes and the refusal message. The
 * last test shows a whole byte string keeps every byte yet is still refused by its length.
 */
#include "commands/payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace pos::commands {
namespace {

// Adds count bytes, each valued i cut to eight bits, so the last byte is (count - 1) mod 256. The
// builder is constructed with 16.
Payload built_of(std::size_t count) {
    PayloadBuilder builder(16);
    for (std::size_t i = 0; i < count; ++i) builder.add(static_cast<std::uint8_t>(i));
    return std::move(builder).finish();
}

struct BuiltCase {
    const char* label;
    std::size_t count;
    bool kept;
    std::optional<std::string> refusal;
};
void PrintTo(const BuiltCase& c, std::ostream* out) { *out << c.label; }

class BuiltPayloads : public ::testing::TestWithParam<BuiltCase> {};

// Up to the limit every byte is kept; beyond it only the count is, and the refusal names it.
TEST_P(BuiltPayloads, KeepTheirBytesUpToTheLimitAndTheirLengthAlways) {
    const BuiltCase& c = GetParam();
    const Payload payload = built_of(c.count);
    EXPECT_EQ(payload.size(), c.count);
    EXPECT_EQ(payload.bytes().size(), c.kept ? c.count : 0u);
    if (c.kept && c.count > 0) {
        // For AtTheLimit, 4194303 mod 256 gives 255 as the last byte.
        EXPECT_EQ(payload.bytes().back(), static_cast<std::uint8_t>(c.count - 1));
    }
    const auto refused = check_payload(payload);
    // A refusal is reduced to its message so the optional compares against the table's text;
    // nullopt means check_payload let the payload pass.
    EXPECT_EQ(refused ? std::optional(refused->message) : std::nullopt, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltPayloads,
                         ::testing::Values(BuiltCase{"Empty", 0, true, "Nothing to print (empty payload)."},
                                           BuiltCase{"OneByte", 1, true, std::nullopt},
                                           BuiltCase{"AtTheLimit", MAX_PRINT_PAYLOAD, true, std::nullopt},
                                           BuiltCase{"OneBeyond", MAX_PRINT_PAYLOAD + 1, false,
                                                     "Print payload too large (4194305 bytes, max 4194304)."},
                                           BuiltCase{
                                               "FarBeyond", 3 * MAX_PRINT_PAYLOAD, false,
                                               "Print payload too large (12582912 bytes, max 4194304)."}),
                         [](const auto& info) { return std::string(info.param.label); });

// A byte string longer than the limit that a caller hands over whole is refused the same way.
TEST(Payload, WholeByteStringBeyondTheLimitIsRefusedByItsLength) {
    const Payload payload(std::vector<std::uint8_t>(MAX_PRINT_PAYLOAD + 1, 0x20));
    EXPECT_EQ(payload.bytes().size(), MAX_PRINT_PAYLOAD + 1);
    ASSERT_TRUE(check_payload(payload).has_value());
    EXPECT_EQ(check_payload(payload)->message, "Print payload too large (4194305 bytes, max 4194304).");
}

}  // namespace
}  // namespace pos::commands
