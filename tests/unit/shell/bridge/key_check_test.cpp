#include <gtest/gtest.h>

#include <string>

#include "bridge_test_support.h"
#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

using testing::BridgeUnderTest;

std::string message_with_key(std::string_view key) {
    return R"({"cmd":"print_raw","callback":1,"error":2,"payload":{},"__CALL_KEY__":)" +
           support::json_string(key) + "}";
}

constexpr std::string_view LINE_START = "script bridge: dropped a call that carried a wrong call key ";

// A call with a wrong key: no answer on either route (the request is let go, which fails the
// page's fetch plainly), the command does not run, and standard error gets one line that holds
// the key received, cut where it is long, with its length, and never the run's own key.
TEST(KeyCheck, WrongKeyIsDroppedWithOneLineOnStandardError) {
    struct Case {
        std::string name;
        std::string key;
        std::string told;        // the line after LINE_START
        bool by_request = true;  // a header value is visible ASCII only
    };
    const std::string long_key(1024 * 1024, 'k');
    // 63 bytes, then a two-byte character across the 64-byte cut.
    const std::string split_key = std::string(63, 'a') + "\xC3\xA9" + "bc";
    const std::vector<Case> cases{
        {"another key", "Xk4>m0E3[9bH&aQ2zR!p", R"(of 20 bytes: "Xk4>m0E3[9bH&aQ2zR!p")"},
        {"the key with one more character", std::string(testing::CALL_KEY) + "x",
         "of 21 bytes: \"" + std::string(testing::CALL_KEY) + "x\""},
        {"the key less its last character", std::string(testing::CALL_KEY.substr(0, 19)),
         "of 19 bytes: \"" + std::string(testing::CALL_KEY.substr(0, 19)) + "\""},
        {"an empty key", "", R"(of 0 bytes: "")"},
        {"64 bytes stay whole", std::string(64, 'q'), "of 64 bytes: \"" + std::string(64, 'q') + "\""},
        {"a megabyte is cut", long_key,
         "of 1048576 bytes, the first 64 of them: \"" + std::string(64, 'k') + "\""},
        {"the cut falls between characters", split_key,
         "of 67 bytes, the first 63 of them: \"" + std::string(63, 'a') + "\"", false},
        {"a key that would break the line is escaped", "a\nb\"c", R"(of 5 bytes: "a\nb\"c")", false},
    };
    for (const Case& c : cases) {
        for (const bool by_message : {false, true}) {
            if (!by_message && !c.by_request) continue;
            SCOPED_TRACE(c.name + (by_message ? " by message" : " by request"));
            BridgeUnderTest under_test;
            testing::ResponseLog responses;
            testing::AnswerLog answers;
            ::testing::internal::CaptureStderr();
            if (by_message) {
                handle_bridge_message(under_test.bridge, message_with_key(c.key),
                                      testing::store_origin() + "/", answers.answer());
            } else {
                handle_bridge_request(
                    under_test.bridge,
                    testing::post("/print_raw", "{}",
                                  testing::with(testing::page_headers(), "Bridge-Call-Key", c.key)),
                    responses.respond());
            }
            const std::string standard_error = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(responses.responses.empty());
            EXPECT_TRUE(answers.answers.empty());
            // Let go at once, nothing of it kept.
            EXPECT_EQ(responses.released + answers.released, 1);
            EXPECT_TRUE(under_test.log->calls.empty());
            EXPECT_EQ(under_test.bridge->started_calls().size(), 0u);
            EXPECT_EQ(standard_error, std::string(LINE_START) + c.told + "\n");
            if (!c.key.empty() && c.key != testing::CALL_KEY) {
                EXPECT_EQ(standard_error.find(std::string(testing::CALL_KEY) + "\""), std::string::npos);
            }
        }
    }
}

// The key is checked from the headers: a wrong-key request's body is never read, whatever it is.
TEST(KeyCheck, WrongKeyRequestBodyIsNeverRead) {
    BridgeUnderTest under_test;
    testing::ResponseLog responses;
    bool asked = false;
    ::testing::internal::CaptureStderr();
    handle_bridge_request(
        under_test.bridge,
        testing::post_head("/print_raw", testing::with(testing::page_headers(), "Bridge-Call-Key", "wrong")),
        [&asked](std::size_t, BodyDone) { asked = true; }, responses.respond());
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(asked);
    EXPECT_EQ(responses.released, 1);
}

TEST(KeyCheck, RightKeyWritesNothing) {
    BridgeUnderTest under_test;
    testing::ResponseLog responses;
    ::testing::internal::CaptureStderr();
    handle_bridge_request(under_test.bridge, testing::post("/print_raw"), responses.respond());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(responses.responses.size(), 1u);
    EXPECT_EQ(under_test.log->calls.size(), 1u);
}

}  // namespace
}  // namespace pos::shell::bridge
