/*
 * Checks that make_call_key returns a 20-character Z85 string that decodes to 16 bytes, and that
 * 64 keys made one after another are all distinct.
 */
#include "shell/call_key.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/z85.h"

namespace pos::shell {
namespace {

TEST(CallKey, IsTwentyZ85CharactersStandingForSixteenBytes) {
    const std::string key = make_call_key();
    // Z85 turns each 4 bytes into 5 characters, so 16 bytes give 20.
    ASSERT_EQ(key.size(), 20u);
    for (char c : key) EXPECT_TRUE(support::is_z85_character(c)) << key;
    const auto bytes = support::z85_decode(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 16u);
}

TEST(CallKey, EveryKeyIsNew) {
    std::set<std::string> keys;
    for (int i = 0; i < 64; ++i) keys.insert(make_call_key());
    EXPECT_EQ(keys.size(), 64u);
}

}  // namespace
}  // namespace pos::shell
