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

// A call with a wrong key: no answer on either route, the command does not run, and standard error
// gets one line that holds the key received and never the run's own.
TEST(KeyCheck, WrongKeyIsDroppedWithOneLineOnStandardError) {
    struct Case {
        std::string name;
        std::string key;
        std::string shown;  // how the received key stands in the line
    };
    const std::vector<Case> cases{
        {"another key", "Xk4>m0E3[9bH&aQ2zR!p", R"("Xk4>m0E3[9bH&aQ2zR!p")"},
        {"the key with one more character", std::string(testing::CALL_KEY) + "x",
         "\"" + std::string(testing::CALL_KEY) + "x\""},
        {"the key less its last character", std::string(testing::CALL_KEY.substr(0, 19)),
         "\"" + std::string(testing::CALL_KEY.substr(0, 19)) + "\""},
        {"an empty key", "", R"("")"},
    };
    for (const Case& c : cases) {
        for (const bool by_message : {false, true}) {
            SCOPED_TRACE(c.name + (by_message ? " by message" : " by request"));
            BridgeUnderTest under_test;
            testing::ResponseLog responses;
            testing::AnswerLog answers;
            ::testing::internal::CaptureStderr();
            if (by_message) {
                handle_bridge_message(under_test.bridge.get(), message_with_key(c.key),
                                      testing::store_origin() + "/", answers.answer());
            } else {
                handle_bridge_request(
                    under_test.bridge.get(),
                    testing::post("/print_raw", "{}",
                                  testing::with(testing::page_headers(), "Bridge-Call-Key", c.key)),
                    responses.respond());
            }
            const std::string standard_error = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(responses.responses.empty());
            EXPECT_TRUE(answers.answers.empty());
            EXPECT_TRUE(under_test.log->calls.empty());
            EXPECT_EQ(standard_error,
                      "script bridge: dropped a call that carried a wrong call key: " + c.shown + "\n");
            if (!c.key.empty() && c.key != testing::CALL_KEY) {
                EXPECT_EQ(standard_error.find(std::string(testing::CALL_KEY) + "\""), std::string::npos);
            }
        }
    }
}

// A key whose text would break the line is written escaped, so the report stays one line.
TEST(KeyCheck, ReceivedKeyStaysOnOneLine) {
    BridgeUnderTest under_test;
    testing::AnswerLog answers;
    ::testing::internal::CaptureStderr();
    handle_bridge_message(under_test.bridge.get(), message_with_key("a\nb\"c"), testing::store_origin() + "/",
                          answers.answer());
    const std::string standard_error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(standard_error,
              "script bridge: dropped a call that carried a wrong call key: \"a\\nb\\\"c\"\n");
    EXPECT_TRUE(answers.answers.empty());
}

TEST(KeyCheck, RightKeyWritesNothing) {
    BridgeUnderTest under_test;
    testing::ResponseLog responses;
    ::testing::internal::CaptureStderr();
    handle_bridge_request(under_test.bridge.get(), testing::post("/print_raw"), responses.respond());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(responses.responses.size(), 1u);
    EXPECT_EQ(under_test.log->calls.size(), 1u);
}

}  // namespace
}  // namespace pos::shell::bridge
