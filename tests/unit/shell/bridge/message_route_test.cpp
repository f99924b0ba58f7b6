/*
 * Tests the message route: a JSON call text is posted to handle_bridge_message with the address of
 * the sending document, and the answers given back are collected and compared. Message builds a
 * valid call text field by field, and post runs one text through a bridge and returns the answers
 * collected by the time the handler returns. Each case builds its own BridgeUnderTest, so handler
 * logs and parked answers start empty. The exception is ParkedAnswersAreFetchedOnce, which keeps
 * one bridge throughout so that channel numbers and parked answers carry from call to call. The
 * cases cover unreadable texts, silent drops, the call as the handler sees it, admission by sender
 * address, reply encodings around each size limit, and channel fetches.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "context/plugin_command.h"
#include "shell/bridge/call_limits.h"
#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

using testing::BridgeUnderTest;

// Each field is raw JSON inserted verbatim, so cmd keeps its quotes and a case can swap in a wrong
// type, null or odd spacing. The defaults make a valid print_raw call with the request route
// blocked and the right key.
struct Message {
    std::string cmd = "\"print_raw\"";
    std::string options = R"({"requestRouteBlocked":true})";
    std::string payload = "{}";
    std::string key = support::json_string(testing::CALL_KEY);

    std::string text() const {
        // The doubled braces are fmt escapes. Callback 11 and error 12 are the numbers the answers
        // carry back, so an expected success reads "callback":11 and a rejection reads
        // "callback":12.
        return fmt::format(
            R"({{"cmd":{},"callback":11,"error":12,"options":{},"payload":{},"__CALL_KEY__":{}}})", cmd,
            options, payload, key);
    }
};

// Posted by the store's login page unless another address is given.
std::vector<std::string> post(const std::shared_ptr<WebViewBridge>& bridge, std::string_view text,
                              std::optional<std::string> address = std::nullopt) {
    testing::AnswerLog log;
    handle_bridge_message(bridge, text, address.value_or(testing::store_origin() + "/store/login"),
                          log.answer());
    return log.answers;
}

// The expected answer for a text that cannot be read: the reason, JSON-escaped, under
// consoleError.
std::string console_error(std::string_view text) {
    return R"({"consoleError":)" + support::json_string(text) + "}";
}

TEST(MessageRoute, UnreadableMessagesGoToTheConsoleUnanswered) {
    // The valid tail of a call with the right key, so a case built on it fails only on the member
    // put in front of it.
    const std::string base = fmt::format(R"("callback":11,"error":12,"payload":{{}},"__CALL_KEY__":{})",
                                         support::json_string(testing::CALL_KEY));
    // The full unsigned 32-bit range. -1, 4294967296, 1.5 and the string "7" all fall outside it
    // and get this same reason.
    const std::string range = "expected a number from 0 to 4294967295";
    struct Case {
        std::string text;
        std::string reason;
    };
    // Most cases here carry the key "k", yet they get a console error rather than the wrong-key
    // drop, because reading the text comes before the key check. The last case is valid JSON
    // padded with whitespace, refused by its size alone.
    const std::vector<Case> cases{
        {"[1]", "expected a JSON object"},
        {R"({"callback":1,"error":2,"payload":{},"__CALL_KEY__":"k"})", "missing field `cmd`"},
        {R"({"cmd":"print_raw","error":2,"payload":{},"__CALL_KEY__":"k"})", "missing field `callback`"},
        {R"({"cmd":"print_raw","callback":1,"payload":{},"__CALL_KEY__":"k"})", "missing field `error`"},
        {R"({"cmd":"print_raw","callback":1,"error":2,"__CALL_KEY__":"k"})", "missing field `payload`"},
        {R"({"cmd":"print_raw","callback":1,"error":2,"payload":{}})", "missing field `__CALL_KEY__`"},
        {R"({"cmd":5,)" + base + "}", "invalid type for `cmd`: expected a string"},
        {R"({"cmd":"print_raw","cmd":"list_printers",)" + base + "}", "duplicate field `cmd`"},
        {R"({"cmd":"print_raw","callback":-1,"error":2,"payload":{},"__CALL_KEY__":"k"})",
         "invalid value for `callback`: " + range},
        {R"({"cmd":"print_raw","callback":4294967296,"error":2,"payload":{},"__CALL_KEY__":"k"})",
         "invalid value for `callback`: " + range},
        {R"({"cmd":"print_raw","callback":1.5,"error":2,"payload":{},"__CALL_KEY__":"k"})",
         "invalid value for `callback`: " + range},
        {R"({"cmd":"print_raw","callback":"7","error":2,"payload":{},"__CALL_KEY__":"k"})",
         "invalid value for `callback`: " + range},
        {R"({"cmd":"print_raw","callback":1,"error":null,"payload":{},"__CALL_KEY__":"k"})",
         "invalid value for `error`: " + range},
        {R"({"cmd":"print_raw","callback":1,"error":2,"payload":{},"__CALL_KEY__":7})",
         "invalid type for `__CALL_KEY__`: expected a string"},
        {R"({"cmd":"print_raw","options":5,)" + base + "}", "invalid type for `options`: expected an object"},
        {R"({"cmd":"print_raw","options":{"headers":[1]},)" + base + "}",
         "invalid type for `headers`: expected an object"},
        {R"({"cmd":"print_raw","options":{"headers":{"Bridge-Channel-Id":1}},)" + base + "}",
         "invalid type for `headers.Bridge-Channel-Id`: expected a string"},
        {R"({"cmd":"print_raw","options":{"requestRouteBlocked":"yes"},)" + base + "}",
         "invalid type for `requestRouteBlocked`: expected a boolean"},
        {R"({"cmd":"print_raw","repeat":1,)" + base + "}", "invalid type for `repeat`: expected a boolean"},
        {R"({"cmd":"print_raw","repeat":true,"repeat":true,)" + base + "}", "duplicate field `repeat`"},
        // Refused before it is parsed: a call of the right key, padded past the limit.
        {R"({"cmd":"print_raw",)" + base + std::string(MAX_CALL_BYTES, ' ') + "}",
         "message is larger than the limit of 33554432 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BridgeUnderTest under_test;
        // Exactly one answer, and the empty handler log shows the command never ran.
        EXPECT_THAT(post(under_test.bridge, c.text),
                    ::testing::ElementsAre(console_error("JSON error: " + c.reason)));
        EXPECT_TRUE(under_test.log->calls.empty());
    }
    // Texts that are not JSON at all get the JSON reader's own message.
    for (const std::string text :
         {"not json", "", "{\"cmd\":\"print_raw\",", "{} {}", "{\"payload\":[1,]}"}) {
        SCOPED_TRACE(text);
        BridgeUnderTest under_test;
        const auto answers = post(under_test.bridge, text);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_THAT(answers[0], ::testing::StartsWith(R"({"consoleError":"JSON error: )"));
        EXPECT_GT(answers[0].size(), console_error("JSON error: ").size());
        EXPECT_TRUE(under_test.log->calls.empty());
    }
}

// No answer of any kind comes back for a null bridge, an empty address or an address that cannot
// be read. Even a text that is not JSON, sent from such an address, gets no console error, unlike
// the same text sent from the store page.
TEST(MessageRoute, DroppedWithoutATrace) {
    BridgeUnderTest under_test;
    EXPECT_TRUE(post(nullptr, Message{}.text()).empty());
    EXPECT_TRUE(post(under_test.bridge, Message{}.text(), "").empty());
    EXPECT_TRUE(post(under_test.bridge, Message{}.text(), "no address").empty());
    EXPECT_TRUE(post(under_test.bridge, "not json", "no address").empty());
    EXPECT_TRUE(under_test.log->calls.empty());
}

// The payload reaches the handler as JSON text, never as raw bytes; the headers are options.headers.
TEST(MessageRoute, CallAsTheHandlerSeesIt) {
    struct Case {
        std::string payload;
        std::string options;
        std::string json;
        commands::CallHeaders headers;
    };
    // The payload text reaches the handler byte for byte, inner spacing included. Null options,
    // null headers and empty headers all give an empty header list, and header names keep their
    // case. An extra option member and a null requestRouteBlocked are accepted.
    const std::vector<Case> cases{
        {R"({"printerName":"Kitchen","data":[27,64]})",
         "null",
         R"({"printerName":"Kitchen","data":[27,64]})",
         {}},
        {"[27, 64]", R"({})", "[27, 64]", {}},
        {R"("text")", R"({"headers":null})", R"("text")", {}},
        {"5", R"({"headers":{"X-One":"1","x-two":"2"}})", "5", {{"X-One", "1"}, {"x-two", "2"}}},
        {"null", R"({"headers":{},"requestRouteBlocked":null,"other":[1]})", "null", {}},
        {R"({ "a" : [ 1 , 2 ] })", R"({"requestRouteBlocked":false})", R"({ "a" : [ 1 , 2 ] })", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload + " " + c.options);
        BridgeUnderTest under_test;
        Message message;
        message.payload = c.payload;
        message.options = c.options;
        const auto answers = post(under_test.bridge, message.text());
        EXPECT_THAT(answers, ::testing::ElementsAre(R"({"callback":11,"value":null})"));
        ASSERT_EQ(under_test.log->calls.size(), 1u);
        const auto& call = under_test.log->calls[0];
        EXPECT_EQ(call.command, "print_raw");
        EXPECT_EQ(call.json, c.json);
        EXPECT_FALSE(call.bytes.has_value());
        EXPECT_EQ(call.headers, c.headers);
        // The message's callback and error numbers become the call's reply address.
        EXPECT_EQ(call.address.success_callback, 11u);
        EXPECT_EQ(call.address.error_callback, 12u);
    }
    {
        SCOPED_TRACE("members that are not part of a call are passed over, options may be left out");
        BridgeUnderTest under_test;
        // Callback 0 and error 4294967295 are the two ends of the accepted range, and the message
        // omits options entirely.
        const std::string text =
            R"({"extra":{"deep":[1,{"x":null}]},"cmd":"print_raw","callback":0,"error":4294967295,)"
            R"("payload":{},"__CALL_KEY__":)" +
            support::json_string(testing::CALL_KEY) + "}";
        EXPECT_THAT(post(under_test.bridge, text), ::testing::ElementsAre(R"({"callback":0,"value":null})"));
    }
}

// The calling address is the address of the document that posted the message.
TEST(MessageRoute, AdmissionBySenderAddress) {
    struct Case {
        std::string address;
        std::string command;
        bool admitted;
    };
    // The store host is admitted over https, with the default port written out or not, and with a
    // query and fragment present. The asset origin is admitted too. A loopback page, the store
    // host on another port and about: documents are refused. A refusal is answered through the
    // error callback with an ACL message, unlike the silent drops above.
    const std::vector<Case> cases{
        {"https://" + std::string(context::STORE_HOST) + "/store/login?x=1#top", "print_raw", true},
        {"https://" + std::string(context::STORE_HOST) + ":443/", "print_tcp_raw", true},
        {std::string(context::ASSET_ORIGIN) + "/index.html", "list_printers", true},
        {"http://127.0.0.1:8080/frame.html", "print_raw", false},
        {"https://" + std::string(context::STORE_HOST) + ":8443/", "print_raw", false},
        {"about:blank", "print_raw", false},
        {"about:srcdoc", "list_printers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        BridgeUnderTest under_test;
        Message message;
        message.cmd = support::json_string(c.command);
        const auto answers = post(under_test.bridge, message.text(), c.address);
        if (c.admitted) {
            EXPECT_THAT(answers, ::testing::ElementsAre(R"({"callback":11,"value":null})"));
            EXPECT_EQ(under_test.log->calls.size(), 1u);
        } else {
            EXPECT_THAT(answers, ::testing::ElementsAre(R"({"callback":12,"value":"Command )" + c.command +
                                                        R"( not allowed by ACL"})"));
            EXPECT_TRUE(under_test.log->calls.empty());
        }
    }
}

// Both helpers return exactly size bytes, so size must be at least 4 or 8. For example,
// json_array_of_size(8) is ["xxxx"], and json_object_of_size(8192) puts 8184 x characters inside
// {"a":""}.
std::string json_array_of_size(std::size_t size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; }
std::string json_object_of_size(std::size_t size) { return "{\"a\":\"" + std::string(size - 8, 'x') + "\"}"; }

// JSON numbers holding i % 256, the same values counted_bytes stores. numbers(n) is therefore how
// a reply of counted_bytes(n) is written out: numbers(3) is [0,1,2].
std::string numbers(std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + std::to_string(i % 256);
    return out + "]";
}

std::vector<std::uint8_t> counted_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
    return bytes;
}

// How a reply travels back, at and around each size that changes it.
TEST(MessageRoute, AnswerEncodings) {
    // The request route is marked blocked or open. Options of "{}" or "null" leave it unmarked,
    // and those cases encode like the open one.
    const std::string blocked = R"({"requestRouteBlocked":true})";
    const std::string channel = R"({"requestRouteBlocked":false})";
    struct Case {
        std::string name;
        std::string options;
        commands::CommandReply reply;
        std::string answer;
        std::size_t parked;
    };
    const std::string long_string = support::json_string(std::string(20'000, 'y'));
    // With the route open, a JSON array or object of 8,192 bytes or more is parked behind a
    // channel number, while 8,191 bytes go inline. A long JSON string and any rejection stay
    // inline whatever their size. Raw bytes park from 1,024. With the route blocked, nothing is
    // parked: even 10,241 bytes go inline, and bytes are sent as a numbers array under value
    // instead of under bytes.
    const std::vector<Case> cases{
        {"a rejection", channel, commands::CommandReply::rejection("No printer"),
         R"({"callback":12,"value":"No printer"})", 0},
        {"null without options", "null", commands::CommandReply::success_json("null"),
         R"({"callback":11,"value":null})", 0},
        {"a long string is no object", channel, commands::CommandReply::success_json(long_string),
         R"({"callback":11,"value":)" + long_string + "}", 0},
        {"8,191 bytes go directly", channel, commands::CommandReply::success_json(json_array_of_size(8191)),
         R"({"callback":11,"value":)" + json_array_of_size(8191) + "}", 0},
        {"8,192 bytes are parked", channel, commands::CommandReply::success_json(json_array_of_size(8192)),
         R"({"callback":11,"channel":0})", 1},
        {"an object of 8,192 bytes is parked", "{}",
         commands::CommandReply::success_json(json_object_of_size(8192)), R"({"callback":11,"channel":0})",
         1},
        {"a large rejection is never parked", channel,
         commands::CommandReply{commands::CommandReply::Rejection{{json_array_of_size(20'000)}}},
         R"({"callback":12,"value":)" + json_array_of_size(20'000) + "}", 0},
        {"blocked: 8,192 bytes go directly", blocked,
         commands::CommandReply::success_json(json_array_of_size(8192)),
         R"({"callback":11,"value":)" + json_array_of_size(8192) + "}", 0},
        {"blocked: 10,240 bytes", blocked, commands::CommandReply::success_json(json_array_of_size(10'240)),
         R"({"callback":11,"value":)" + json_array_of_size(10'240) + "}", 0},
        {"blocked: 10,241 bytes", blocked, commands::CommandReply::success_json(json_object_of_size(10'241)),
         R"({"callback":11,"value":)" + json_object_of_size(10'241) + "}", 0},
        {"no bytes", channel, commands::CommandReply::success_bytes({}), R"({"callback":11,"bytes":[]})", 0},
        {"1,023 bytes go directly", channel, commands::CommandReply::success_bytes(counted_bytes(1023)),
         R"({"callback":11,"bytes":)" + numbers(1023) + "}", 0},
        {"1,024 bytes are parked", channel, commands::CommandReply::success_bytes(counted_bytes(1024)),
         R"({"callback":11,"channel":0})", 1},
        {"blocked: bytes go as numbers", blocked, commands::CommandReply::success_bytes(counted_bytes(1024)),
         R"({"callback":11,"value":)" + numbers(1024) + "}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        // Replaces the handler for this case: it sends the case's reply at once through the call's
        // responder.
        under_test.log->behaviour = [&](commands::CommandCall& call) {
            commands::send_reply(std::move(call.responder), c.reply);
            return true;
        };
        Message message;
        message.options = c.options;
        EXPECT_THAT(post(under_test.bridge, message.text()), ::testing::ElementsAre(c.answer));
        // The parked count shows whether the reply was kept for a later channel fetch rather than
        // sent inline.
        EXPECT_EQ(under_test.bridge->parked_answers().size(), c.parked);
    }
}

// A parked answer is taken out by the channel fetch, by either route, from any page, once.
TEST(MessageRoute, ParkedAnswersAreFetchedOnce) {
    BridgeUnderTest under_test;
    const std::string large = json_array_of_size(9000);
    const auto large_bytes = counted_bytes(2000);
    // Each call takes the front reply and removes it, so the three posts get large JSON, large
    // bytes, then large JSON again.
    std::vector<commands::CommandReply> replies{commands::CommandReply::success_json(large),
                                                commands::CommandReply::success_bytes(large_bytes),
                                                commands::CommandReply::success_json(large)};
    under_test.log->behaviour = [&](commands::CommandCall& call) {
        commands::send_reply(std::move(call.responder), replies.front());
        replies.erase(replies.begin());
        return true;
    };
    Message message;
    // With the route open, the 9,000-byte array parks as channel 0 and the 2,000 bytes park as
    // channel 1.
    message.options = "{}";
    EXPECT_THAT(post(under_test.bridge, message.text()),
                ::testing::ElementsAre(R"({"callback":11,"channel":0})"));
    EXPECT_THAT(post(under_test.bridge, message.text()),
                ::testing::ElementsAre(R"({"callback":11,"channel":1})"));

    // The percent-encoded form of plugin:bridge|fetch_channel.
    const std::string fetch_path = "/plugin%3Abridge%7Cfetch_channel";
    const auto fetch_by_request = [&](std::string_view id, const std::shared_ptr<WebViewBridge>& bridge) {
        testing::ResponseLog log;
        // The fetch comes from a loopback origin with the channel number in a header, yet is still
        // served: parked answers are handed to any page that asks.
        auto headers = testing::with(testing::page_headers(), "Origin", "http://127.0.0.1:9");
        headers.emplace_back("Bridge-Channel-Id", std::string(id));
        handle_bridge_request(bridge, testing::post(fetch_path, "{}", headers), log.respond());
        EXPECT_EQ(log.responses.size(), 1u);
        return log.responses.empty() ? HttpResponse{} : log.responses[0];
    };
    const auto fetch_by_message = [&](std::string_view id, std::string_view options_extra) {
        Message fetch;
        fetch.cmd = support::json_string(context::CHANNEL_FETCH_COMMAND);
        // options_extra is spliced in after the headers member, inside the options object.
        fetch.options = fmt::format(R"({{"headers":{{"Bridge-Channel-Id":"{}"}}{}}})", id, options_extra);
        return post(under_test.bridge, fetch.text(), "http://127.0.0.1:9/frame");
    };

    {
        SCOPED_TRACE("another web view has nothing parked");
        BridgeUnderTest other;
        // Each bridge keeps its own parked answers, so channel 0 of another bridge is not found.
        EXPECT_EQ(testing::text_of(fetch_by_request("0", other.bridge).body), R"("data not found")");
    }
    const HttpResponse json = fetch_by_request("0", under_test.bridge);
    EXPECT_THAT(json.headers, ::testing::Contains(::testing::Pair("Content-Type", "application/json")));
    EXPECT_EQ(testing::text_of(json.body), large);
    // Taking an answer out removes it, so a second fetch of channel 0 finds nothing.
    EXPECT_EQ(testing::text_of(fetch_by_request("0", under_test.bridge).body), R"("data not found")");

    // The fetch's own answer is never parked again, whatever its size.
    EXPECT_THAT(fetch_by_message("1", ""),
                ::testing::ElementsAre(R"({"callback":11,"bytes":)" + numbers(2000) + "}"));
    // Channel 1 was already taken out by the previous fetch, so this one is rejected through the
    // error callback.
    EXPECT_THAT(fetch_by_message("1", ""),
                ::testing::ElementsAre(R"({"callback":12,"value":"data not found"})"));
    EXPECT_THAT(fetch_by_message("x", R"(,"requestRouteBlocked":true)"),
                ::testing::ElementsAre(R"({"callback":12,"value":"missing channel id header"})"));

    // Numbers count up; a freed number is not given out again at once.
    EXPECT_THAT(post(under_test.bridge, message.text()),
                ::testing::ElementsAre(R"({"callback":11,"channel":2})"));
    // Channel numbers go on to 2 rather than reusing the freed 0. The 9,000-byte answer comes back
    // inline under value, since a fetch's own reply is never parked.
    EXPECT_THAT(fetch_by_message("2", ""),
                ::testing::ElementsAre(R"({"callback":11,"value":)" + large + "}"));
    EXPECT_EQ(under_test.bridge->parked_answers().size(), 0u);
    // Only the three posted print_raw calls reached the handler. None of the six channel fetches
    // shows in the handler log.
    EXPECT_EQ(under_test.log->calls.size(), 3u);
}

}  // namespace
}  // namespace pos::shell::bridge
