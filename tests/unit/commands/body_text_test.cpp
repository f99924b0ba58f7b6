#include "commands/body_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace pos::commands {
namespace {

// A text filled in steps of every size, small ones and ones across the huge-page threshold, holds
// what was written, with the reader's zero padding behind it, and moves whole.
TEST(BodyText, FilledInStepsHoldsWhatWasWrittenWithZerosBehind) {
    for (const std::size_t step : {1u, 7u, 4096u, 3u * 1024 * 1024}) {
        SCOPED_TRACE(step);
        std::string expected;
        BodyText text;
        for (std::size_t written = 0; written < 9 * 1024 * 1024; written += step) {
            const auto room = text.room(step);
            ASSERT_EQ(room.size(), step);
            for (std::size_t i = 0; i < step; ++i) room[i] = static_cast<char>('a' + (written + i) % 26);
            // Only part of the room is taken now and then.
            const std::size_t taken = written % 3 == 0 ? step : step / 2 + 1;
            text.append(taken);
            expected.append(room.data(), taken);
        }
        ASSERT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text.view() == expected);
        const char* end = text.data() + text.size();
        EXPECT_TRUE(std::all_of(end, end + simdjson::SIMDJSON_PADDING, [](char c) { return c == 0; }));
        const BodyText moved = std::move(text);
        EXPECT_TRUE(moved.view() == expected);
        EXPECT_TRUE(text.empty());
    }
}

TEST(BodyText, EmptyAndCopiedTextsAreReadable) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    EXPECT_EQ(parser.iterate(BodyText().padded()).get(document), simdjson::EMPTY);
    const BodyText copied(R"({"a":[1,2]})");
    EXPECT_EQ(copied.view(), R"({"a":[1,2]})");
    ASSERT_EQ(parser.iterate(copied.padded()).get(document), simdjson::SUCCESS);
}

}  // namespace
}  // namespace pos::commands
