#include "support/z85.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pos::support {
namespace {

// The test vector of the Z85 definition (ZeroMQ RFC 32).
const std::vector<std::uint8_t> kHelloWorldBytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};

TEST(Z85, EncodesThePublishedTestVector) { EXPECT_EQ(z85_encode(kHelloWorldBytes), "HelloWorld"); }

TEST(Z85, DecodesThePublishedTestVector) { EXPECT_EQ(z85_decode("HelloWorld"), kHelloWorldBytes); }

TEST(Z85, WritesTheSmallestAndLargestGroupsWithTheFirstAndLastDigits) {
    EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
    // 2^32 - 1 is 84·85^4 + ... : the largest value a group holds.
    EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
    EXPECT_EQ(z85_decode("%nSc0"), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{}), "");
}

TEST(Z85, RoundTripsEveryByteValue) {
    std::vector<std::uint8_t> bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
    const auto text = z85_encode(bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 320u);
    for (char c : *text) EXPECT_TRUE(is_z85_character(c)) << c;
    EXPECT_EQ(z85_decode(*text), bytes);
}

TEST(Z85, RefusesInputThatIsNotWholeGroups) {
    EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}).has_value());
    EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3, 4, 5}).has_value());
    EXPECT_FALSE(z85_decode("Hell").has_value());
    EXPECT_FALSE(z85_decode("HelloWorl").has_value());
}

TEST(Z85, RefusesCharactersOutsideTheAlphabetAndGroupsAboveFourBytes) {
    const std::vector<std::string> outside{"Hello Worl",
                                           "Hell\"",
                                           "Hell~",
                                           "Hell,",
                                           "Hell;",
                                           "Hell\\",
                                           "Hell'",
                                           "Hell|",
                                           "Hell`",
                                           "Hell_",
                                           std::string("Hell\0", 5),
                                           "Hell\xC3"};
    for (const std::string& text : outside) EXPECT_FALSE(z85_decode(text).has_value()) << text;
    EXPECT_FALSE(z85_decode("%nSc1").has_value());  // 2^32
    EXPECT_FALSE(z85_decode("#####").has_value());
}

TEST(Z85, AlphabetHasEightyFiveCharacters) {
    int count = 0;
    for (int c = 0; c < 256; ++c) count += is_z85_character(static_cast<char>(c)) ? 1 : 0;
    EXPECT_EQ(count, 85);
}

}  // namespace
}  // namespace pos::support
