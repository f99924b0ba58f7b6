// A call that the page sends again as a message after its request failed in the page (marked as a
// repeat, with the callback numbers of its first attempt) never runs the command a second time.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "shell/bridge/call_limits.h"
#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

using testing::BridgeUnderTest;
using ::testing::ElementsAre;

// The page's numbers for the first attempt, as its request headers carry them.
constexpr std::uint32_t SUCCESS = 11;
constexpr std::uint32_t ERROR = 12;

std::string message(std::string_view command, std::uint32_t success, std::uint32_t error, bool repeat,
                    std::string_view payload = "{}") {
    return fmt::format(
        R"({{"cmd":"{}","callback":{},"error":{},"options":{{"requestRouteBlocked":true}},"payload":{}{},"__CALL_KEY__":{}}})",
        command, success, error, payload, repeat ? R"(,"repeat":true)" : "",
        support::json_string(testing::CALL_KEY));
}

std::string repeat_of(std::string_view command, std::string_view payload = "{}") {
    return message(command, SUCCESS, ERROR, true, payload);
}

std::vector<std::string> post_message(const std::shared_ptr<WebViewBridge>& bridge, std::string_view text,
                                      std::string address = testing::store_origin() + "/store/login") {
    testing::AnswerLog log;
    handle_bridge_message(bridge, text, address, log.answer());
    return log.answers;
}

std::vector<HttpResponse> post_request(const std::shared_ptr<WebViewBridge>& bridge, std::string path,
                                       std::string body = "{}",
                                       context::HttpHeaders headers = testing::page_headers()) {
    testing::ResponseLog log;
    handle_bridge_request(bridge, testing::post(std::move(path), std::move(body), std::move(headers)),
                          log.respond());
    return log.responses;
}

// The handler answers each call with the n-th reply of `replies`.
void answer_in_turn(BridgeUnderTest& under_test, std::vector<commands::CommandReply> replies) {
    under_test.log->behaviour = [replies = std::move(replies),
                                 next = std::size_t{0}](commands::CommandCall& call) mutable {
        commands::send_reply(std::move(call.responder), replies[next++ % replies.size()]);
        return true;
    };
}

// The repeat of a call that ran gets the first run's reply, by its own route, and runs nothing.
TEST(CallRepeats, ARepeatGetsTheFirstRunsReply) {
    struct Case {
        std::string name;
        commands::CommandReply reply;
        std::string answer;  // to the repeat, as the message route writes it
    };
    const std::vector<Case> cases{
        {"a success", commands::CommandReply::success_json("null"), R"({"callback":11,"value":null})"},
        {"a rejection", commands::CommandReply::rejection("Printer is out of paper"),
         R"({"callback":12,"value":"Printer is out of paper"})"},
        {"a list", commands::CommandReply::success_json(R"(["Kitchen","Bar"])"),
         R"({"callback":11,"value":["Kitchen","Bar"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        answer_in_turn(under_test, {c.reply, commands::CommandReply::rejection("ran twice")});
        ASSERT_EQ(post_request(under_test.bridge, "/print_raw").size(), 1u);
        EXPECT_THAT(post_message(under_test.bridge, repeat_of("print_raw")), ElementsAre(c.answer));
        // And a repeat of the repeat alike.
        EXPECT_THAT(post_message(under_test.bridge, repeat_of("print_raw")), ElementsAre(c.answer));
        EXPECT_EQ(under_test.log->calls.size(), 1u);
    }
}

// A repeat runs where nothing of its first attempt arrived, or where it is not the same call.
TEST(CallRepeats, ARepeatOfAnotherCallRuns) {
    struct Case {
        std::string name;
        std::string request_path;  // empty: no request came first
        std::string repeat;
        std::string address;
    };
    const std::string store_page = testing::store_origin() + "/store/login";
    const std::vector<Case> cases{
        {"the request never arrived", "", repeat_of("print_raw"), store_page},
        {"other callback numbers", "/print_raw", message("print_raw", 13, ERROR, true), store_page},
        {"another command", "/list_printers", repeat_of("print_raw"), store_page},
        {"another origin", "/list_printers", repeat_of("list_printers"),
         std::string(context::ASSET_ORIGIN) + "/index.html"},
        {"not marked as a repeat", "/print_raw", message("print_raw", SUCCESS, ERROR, false), store_page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        if (!c.request_path.empty()) {
            ASSERT_EQ(post_request(under_test.bridge, c.request_path).size(), 1u);
        }
        EXPECT_EQ(post_message(under_test.bridge, c.repeat, c.address).size(), 1u);
        EXPECT_EQ(under_test.log->calls.size(), c.request_path.empty() ? 1u : 2u);
    }
}

// A repeat that comes while its first attempt's body is still being read waits for that run's
// reply; if the first attempt ends without running, the repeat runs in its place, once.
TEST(CallRepeats, ARepeatWaitsForItsFirstAttempt) {
    for (const bool first_runs : {true, false}) {
        SCOPED_TRACE(first_runs ? "the first attempt runs" : "the first attempt's body is over the limit");
        BridgeUnderTest under_test;
        testing::ResponseLog first;
        BodyDone first_body;
        handle_bridge_request(
            under_test.bridge, testing::post_head("/print_raw"),
            [&](std::size_t, BodyDone done) { first_body = std::move(done); }, first.respond());
        testing::AnswerLog repeats[2];
        for (auto& log : repeats) {
            handle_bridge_message(under_test.bridge, repeat_of("print_raw", R"({"from":"repeat"})"),
                                  testing::store_origin() + "/store/login", log.answer());
        }
        EXPECT_TRUE(repeats[0].answers.empty());
        EXPECT_TRUE(under_test.log->calls.empty());

        if (first_runs) {
            first_body(commands::BodyText(R"({"from":"request"})"));
        } else {
            first_body(std::unexpected(BodyFailure::too_large));
        }
        ASSERT_EQ(under_test.log->calls.size(), 1u);
        EXPECT_EQ(under_test.log->calls[0].json,
                  first_runs ? R"({"from":"request"})" : R"({"from":"repeat"})");
        ASSERT_EQ(first.responses.size(), 1u);
        EXPECT_EQ(first.responses[0].status, first_runs ? 200 : 500);
        for (auto& log : repeats) EXPECT_THAT(log.answers, ElementsAre(R"({"callback":11,"value":null})"));
    }
}

// A reply too large to keep is not given again: the repeat is told so, and runs nothing.
TEST(CallRepeats, AReplyTooLargeToKeepIsNotGivenAgain) {
    BridgeUnderTest under_test;
    const std::string list = support::json_string(std::string(MAX_REMEMBERED_REPLY_BYTES, 'p'));
    answer_in_turn(under_test, {commands::CommandReply::success_json("[" + list + "]")});
    ASSERT_EQ(post_request(under_test.bridge, "/list_printers").size(), 1u);
    EXPECT_THAT(
        post_message(under_test.bridge, repeat_of("list_printers")),
        ElementsAre(
            R"({"callback":12,"value":"Command list_printers already ran, and its answer was too large to give again"})"));
    EXPECT_EQ(under_test.log->calls.size(), 1u);
}

// The memory holds the latest calls only; a wrong key or a refused call leaves nothing in it.
TEST(CallRepeats, TheMemoryIsBounded) {
    BridgeUnderTest under_test;
    ASSERT_EQ(post_request(under_test.bridge, "/print_raw").size(), 1u);
    for (std::size_t i = 0; i < MAX_REMEMBERED_CALLS; ++i) {
        post_request(under_test.bridge, "/print_raw", "{}",
                     testing::with(testing::page_headers(), "Bridge-Callback", std::to_string(1000 + i)));
    }
    EXPECT_EQ(under_test.bridge->started_calls().size(), MAX_REMEMBERED_CALLS);
    ::testing::internal::CaptureStderr();
    post_request(under_test.bridge, "/print_raw", "{}",
                 testing::with(testing::page_headers(), "Bridge-Call-Key", "x"));
    ::testing::internal::GetCapturedStderr();
    post_request(under_test.bridge, "/print_raw", "{}",
                 testing::with(testing::page_headers(), "Origin", "https://other.example"));
    EXPECT_EQ(under_test.bridge->started_calls().size(), MAX_REMEMBERED_CALLS);
    // The first call is forgotten: its repeat runs.
    const auto ran = under_test.log->calls.size();
    post_message(under_test.bridge, repeat_of("print_raw"));
    EXPECT_EQ(under_test.log->calls.size(), ran + 1);
}

}  // namespace
}  // namespace pos::shell::bridge
