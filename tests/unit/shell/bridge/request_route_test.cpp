/*
 * Drives handle_bridge_request through a test bridge and records every HTTP response sent and
 * every call that reaches the command handler. The tests follow the route's stages in order: the
 * OPTIONS preflight and the method check, then getting the web view, then header parsing, then
 * reading the body up to MAX_CALL_BYTES. After those come admission by origin and command name,
 * the handler, and how its reply, refusal or exception becomes one response. Nearly every case
 * builds its own BridgeUnderTest, so the handler log it checks holds only that case's calls.
 * HeldRequest keeps the body back so a test can look at the route before and after the body
 * arrives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "commands/dispatch_command.h"
#include "context/plugin_command.h"
#include "shell/bridge/call_limits.h"

namespace pos::shell::bridge {
namespace {

using context::HttpHeaders;
using testing::BridgeUnderTest;
using ::testing::ElementsAre;
using ::testing::Pair;
using testing::post;
using testing::text_of;

// The CORS pair that closes every response the bridge sends, whether a plain-text answer or a
// command reply.
const std::pair<std::string, std::string> ALLOW_ORIGIN{"Access-Control-Allow-Origin", "*"};
const std::pair<std::string, std::string> EXPOSE{"Access-Control-Expose-Headers", "Bridge-Response"};

// The responses one request produced, kept as a list so that each test can assert there was
// exactly one.
struct Answered {
    std::vector<HttpResponse> responses;
};

// The tests read the log as soon as this returns, so with a whole body in the request the route
// has already answered by then.
Answered send(const std::shared_ptr<WebViewBridge>& bridge, const HttpRequest& request) {
    testing::ResponseLog log;
    handle_bridge_request(bridge, request, log.respond());
    return {std::move(log.responses)};
}

// The bridge's own plain-text answers: status, text, and the CORS headers last.
void expect_plain(const Answered& answered, std::uint16_t status, std::string_view text) {
    // More than one response here would mean the route answered the same request twice.
    ASSERT_EQ(answered.responses.size(), 1u);
    const HttpResponse& response = answered.responses[0];
    EXPECT_EQ(response.status, status);
    // ElementsAre also checks order: Content-Type comes first, then the CORS pair last.
    EXPECT_THAT(response.headers, ElementsAre(Pair("Content-Type", "text/plain"), ALLOW_ORIGIN, EXPOSE));
    EXPECT_EQ(text_of(response.body), text);
}

TEST(RequestRoute, StepsInOrder) {
    BridgeUnderTest under_test;
    {
        SCOPED_TRACE("OPTIONS, even without a web view");
        // The preflight is answered with a null bridge, so it does not depend on the web view
        // still existing.
        const auto answered = send(nullptr, {"OPTIONS", "quorel-ipc://localhost/print_raw", {}, {}});
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(answered.responses[0].status, 200);
        EXPECT_THAT(answered.responses[0].headers,
                    ElementsAre(Pair("Access-Control-Allow-Headers", "*"), ALLOW_ORIGIN, EXPOSE));
        EXPECT_TRUE(answered.responses[0].body.empty());
    }
    // Method matching is case-sensitive: lower-case post is refused just like GET.
    for (const char* method : {"GET", "PUT", "post", "HEAD"}) {
        SCOPED_TRACE(method);
        HttpRequest request = post("/print_raw");
        request.method = method;
        expect_plain(send(under_test.bridge, request), 405, "only POST and OPTIONS are allowed");
    }
    {
        SCOPED_TRACE("the method is looked at before the web view");
        HttpRequest request = post("/print_raw");
        request.method = "GET";
        // A null bridge with a wrong method still gets 405, which shows the method check runs
        // before the web view is looked up.
        expect_plain(send(nullptr, request), 405, "only POST and OPTIONS are allowed");
    }
    {
        SCOPED_TRACE("web view gone");
        expect_plain(send(nullptr, post("/print_raw")), 500, "failed to acquire webview reference");
    }
    {
        SCOPED_TRACE("malformed");
        // An empty header list fails on the call key, the first header the parser looks for.
        expect_plain(send(under_test.bridge, post("/print_raw", "{}", {})), 500,
                     "missing Bridge-Call-Key header");
    }
    // None of the refused requests above reached the handler. Only the accepted one below adds a
    // call.
    EXPECT_TRUE(under_test.log->calls.empty());
    {
        SCOPED_TRACE("accepted");
        const auto answered = send(under_test.bridge, post("/print_raw"));
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(answered.responses[0].status, 200);
        ASSERT_EQ(under_test.log->calls.size(), 1u);
    }
}

// Every failure of the parser, in the order it looks: a later check never hides an earlier one.
TEST(RequestRoute, ParserTexts) {
    using testing::page_headers;
    using testing::with;
    using testing::without;
    struct Case {
        std::string name;
        HttpHeaders headers;
        std::string body;
        std::string text;
    };
    // The shared tail of every bad-number message; each case puts its own header name in front.
    const std::string numeric = " header value must be a numeric string";
    // Callback numbers must fit in 32 unsigned bits: -1 and 4294967296 are refused, while
    // 4294967295 and a single leading plus are accepted elsewhere in this file. Blanks, trailing
    // letters, an empty value and a doubled or lone plus are all refused. The message lower-cases
    // the media type and parameter name and keeps the parameter value, so Text/Plain;Format=Flowed
    // reads text/plain; format=Flowed.
    const std::vector<Case> cases{
        {"no headers at all", {}, "{}", "missing Bridge-Call-Key header"},
        {"the key before Origin and the callbacks",
         without(without(without(page_headers(), "Origin"), "Bridge-Callback"), "Bridge-Call-Key"), "{}",
         "missing Bridge-Call-Key header"},
        {"a bad media type before any header", {{"Content-Type", "json"}}, "{}", "unknown content type"},
        {"a media type with a bare parameter",
         with(page_headers(), "Content-Type", "application/json; charset"), "{}", "unknown content type"},
        {"a key that is not text", with(page_headers(), "Bridge-Call-Key", "k\xC3\xA9y"), "{}",
         "Bridge-Call-Key header value must be a string"},
        {"no Origin", without(page_headers(), "Origin"), "{}", "missing Origin header"},
        {"an Origin that is not text", with(page_headers(), "Origin", "https://b\xC3\xA9.example"), "{}",
         "Origin header value must be a string"},
        {"an opaque origin", with(page_headers(), "Origin", "null"), "{}",
         "Origin header is not a valid URL"},
        {"no success callback", without(page_headers(), "Bridge-Callback"), "{}",
         "missing Bridge-Callback header"},
        {"a success callback that is not text", with(page_headers(), "Bridge-Callback", "7\x01"), "{}",
         "Bridge-Callback header value must be a string"},
        {"-1", with(page_headers(), "Bridge-Callback", "-1"), "{}", "Bridge-Callback" + numeric},
        {"4294967296", with(page_headers(), "Bridge-Callback", "4294967296"), "{}",
         "Bridge-Callback" + numeric},
        {"7a", with(page_headers(), "Bridge-Callback", "7a"), "{}", "Bridge-Callback" + numeric},
        {"empty", with(page_headers(), "Bridge-Callback", ""), "{}", "Bridge-Callback" + numeric},
        {"two plus signs", with(page_headers(), "Bridge-Callback", "++7"), "{}", "Bridge-Callback" + numeric},
        {"a lone plus sign", with(page_headers(), "Bridge-Callback", "+"), "{}", "Bridge-Callback" + numeric},
        {"blank around the number", with(page_headers(), "Bridge-Callback", " 7"), "{}",
         "Bridge-Callback" + numeric},
        {"no error callback", without(page_headers(), "Bridge-Error"), "{}", "missing Bridge-Error header"},
        {"an error callback out of range", with(page_headers(), "Bridge-Error", "99999999999"), "{}",
         "Bridge-Error" + numeric},
        {"text/xml", testing::page_headers("text/xml"), "<a/>", "content type text/xml is not implemented"},
        {"JSON with a charset", testing::page_headers("application/json; charset=utf-8"), "{}",
         "content type application/json; charset=utf-8 is not implemented"},
        {"upper-case type with a parameter", testing::page_headers("Text/Plain;Format=Flowed"), "x",
         "content type text/plain; format=Flowed is not implemented"},
    };
    // A fresh bridge per case, so the empty-log check sees only that case's calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        expect_plain(send(under_test.bridge, post("/print_raw", c.body, c.headers)), 500, c.text);
        EXPECT_TRUE(under_test.log->calls.empty());
    }
}

TEST(RequestRoute, JsonThatDoesNotReadIsAnsweredWithTheReadersMessage) {
    // A cut-off object, a trailing comma, text after the value, and a byte that is not UTF-8. Each
    // fails the JSON reader, and only a non-empty message is required, not its wording.
    for (const std::string body : {"{", "[1,]", "{\"a\":1} x", "\xFF"}) {
        SCOPED_TRACE(body);
        BridgeUnderTest under_test;
        const auto answered = send(under_test.bridge, post("/print_raw", body));
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(answered.responses[0].status, 500);
        EXPECT_FALSE(answered.responses[0].body.empty());
        EXPECT_TRUE(under_test.log->calls.empty());
    }
}

// What reaches the handler: the name from the path, the body by its type, the request's headers,
// the callback numbers and the web view.
TEST(RequestRoute, CallAsTheHandlerSeesIt) {
    using testing::page_headers;
    using testing::with;
    struct Case {
        std::string name;
        std::string path;
        HttpHeaders headers;
        std::string body;
        std::string command;
        std::optional<std::string> json;
        std::optional<std::string> bytes;
    };
    // An empty JSON body reaches the handler as {}. With no Content-Type, or one that is not valid
    // text, the body is passed on as raw bytes without being parsed. The name is percent-decoded
    // from the path and the query is dropped.
    const std::vector<Case> cases{
        {"JSON body", "/print_raw", page_headers(), R"({"printerName":"Kitchen","data":[27,64]})",
         "print_raw", R"({"printerName":"Kitchen","data":[27,64]})", std::nullopt},
        {"empty JSON body", "/print_raw", page_headers(), "", "print_raw", "{}", std::nullopt},
        {"percent-encoded name", "/print%5Fraw", page_headers(), "{}", "print_raw", "{}", std::nullopt},
        {"raw bytes", "/list_printers", page_headers("application/octet-stream"), "\x1b@", "list_printers",
         std::nullopt, "\x1b@"},
        {"no Content-Type is raw bytes", "/list_printers", testing::without(page_headers(), "Content-Type"),
         "{}", "list_printers", std::nullopt, "{}"},
        {"a Content-Type that is not text is raw bytes", "/list_printers",
         with(page_headers(), "Content-Type", "application/json\xC2\xA0"), "[1]", "list_printers",
         std::nullopt, "[1]"},
        {"+7 and the largest number", "/print_raw",
         with(with(page_headers(), "Bridge-Callback", "+7"), "Bridge-Error", "4294967295"), "{}", "print_raw",
         "{}", std::nullopt},
        {"a query is not part of the name", "/print_raw?x=1", page_headers(), "{}", "print_raw", "{}",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        const auto answered = send(under_test.bridge, post(c.path, c.body, c.headers));
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(answered.responses[0].status, 200);
        ASSERT_EQ(under_test.log->calls.size(), 1u);
        const auto& call = under_test.log->calls[0];
        EXPECT_EQ(call.command, c.command);
        EXPECT_EQ(call.json, c.json);
        if (c.bytes) {
            ASSERT_TRUE(call.bytes.has_value());
            EXPECT_EQ(text_of(*call.bytes), *c.bytes);
        } else {
            EXPECT_FALSE(call.bytes.has_value());
        }
        // The handler gets the request's headers exactly as sent, in their order.
        EXPECT_EQ(call.headers, c.headers);
        EXPECT_EQ(call.webview_label, "main");
        EXPECT_EQ(call.address.webview_label, "main");
        EXPECT_EQ(call.address.command, c.command);
    }
    {
        // +7 is read as 7, and 4294967295, the largest 32-bit value, is kept whole in the call's
        // address.
        SCOPED_TRACE("callback numbers");
        BridgeUnderTest under_test;
        send(under_test.bridge,
             post("/print_raw", "{}",
                  with(with(page_headers(), "Bridge-Callback", "+7"), "Bridge-Error", "4294967295")));
        ASSERT_EQ(under_test.log->calls.size(), 1u);
        EXPECT_EQ(under_test.log->calls[0].address.success_callback, 7u);
        EXPECT_EQ(under_test.log->calls[0].address.error_callback, 4294967295u);
    }
}

// Two bodies of different shapes through one bridge carry the same non-null reader pointer, so the
// reader is kept across calls of that web view and is not made per call.
TEST(RequestRoute, CallsOfOneWebViewShareOneJsonReader) {
    BridgeUnderTest under_test;
    send(under_test.bridge, post("/print_raw", "[1]"));
    send(under_test.bridge, post("/print_raw", R"({"a":2})"));
    ASSERT_EQ(under_test.log->calls.size(), 2u);
    EXPECT_NE(under_test.log->calls[0].reader, nullptr);
    EXPECT_EQ(under_test.log->calls[0].reader, under_test.log->calls[1].reader);
}

// What a reply becomes: always 200, Bridge-Response, the type, the body, and the CORS headers last.
TEST(RequestRoute, ReplyTable) {
    struct Case {
        std::string name;
        commands::CommandReply reply;
        std::string response;
        std::string content_type;
        std::string body;
    };
    // A rejection's text goes out as a JSON string with its quotes escaped, flagged by
    // Bridge-Response error. Success bytes go out as octet-stream, and success JSON is passed
    // through as written.
    const std::vector<Case> cases{
        {"null", commands::CommandReply::success_json("null"), "ok", "application/json", "null"},
        {"a list", commands::CommandReply::success_json(R"(["Kitchen","Bar"])"), "ok", "application/json",
         R"(["Kitchen","Bar"])"},
        {"raw bytes", commands::CommandReply::success_bytes({0, 1, 255}), "ok", "application/octet-stream",
         std::string("\0\1\xFF", 3)},
        {"a rejection", commands::CommandReply::rejection("No printer \"named\" Kitchen."), "error",
         "application/json", R"("No printer \"named\" Kitchen.")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        // The handler answers at once by moving the call's responder into send_reply, then reports
        // that it took the call.
        under_test.log->behaviour = [&](commands::CommandCall& call) {
            commands::send_reply(std::move(call.responder), c.reply);
            return true;
        };
        const auto answered = send(under_test.bridge, post("/print_raw"));
        ASSERT_EQ(answered.responses.size(), 1u);
        const HttpResponse& response = answered.responses[0];
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.reason, "OK");
        EXPECT_THAT(response.headers,
                    ElementsAre(Pair("Bridge-Response", c.response), Pair("Content-Type", c.content_type),
                                ALLOW_ORIGIN, EXPOSE));
        EXPECT_EQ(text_of(response.body), c.body);
    }
}

// Admission, the handler's refusal and the handler's failure: each a rejection, answered once.
TEST(RequestRoute, RejectionsBeforeAndAfterTheHandler) {
    using testing::page_headers;
    using testing::with;
    struct Case {
        std::string name;
        std::string path;
        std::string origin;
        std::function<bool(commands::CommandCall&)> behaviour;
        std::string rejection;
        bool handler_runs;
    };
    // Admission checks both the origin and the exact command name. A foreign origin, plain http to
    // the store host, a name in different case, the empty name and a window command are all
    // refused before the handler runs. %FF decodes to a byte that is not UTF-8 and shows up in the
    // message as U+FFFD.
    const std::vector<Case> cases{
        {"a foreign origin", "/print_raw", "http://127.0.0.1:8080", nullptr,
         R"("Command print_raw not allowed by ACL")", false},
        {"the store over plain http", "/print_raw", "http://" + std::string(context::STORE_HOST), nullptr,
         R"("Command print_raw not allowed by ACL")", false},
        {"a name of no table", "/Print_Raw", testing::store_origin(), nullptr,
         R"("Command Print_Raw not allowed by ACL")", false},
        {"a name with invalid UTF-8", "/print%FFraw", testing::store_origin(), nullptr,
         "\"Command print\xEF\xBF\xBDraw not allowed by ACL\"", false},
        {"the empty name", "/", testing::store_origin(), nullptr, R"("Command  not allowed by ACL")", false},
        {"a window command from the store", "/plugin%3Awindow%7Cstart_dragging", testing::store_origin(),
         nullptr, R"("Command plugin:window|start_dragging not allowed by ACL")", false},
        {"the handler takes no call", "/print_raw", testing::store_origin(),
         [](commands::CommandCall&) { return false; }, R"("Command print_raw not found")", true},
        {"the handler runs out of memory", "/print_raw", testing::store_origin(),
         [](commands::CommandCall&) -> bool { throw std::bad_alloc(); },
         R"("Command print_raw failed: out of memory")", true},
        {"the handler throws", "/list_printers", testing::store_origin(),
         [](commands::CommandCall&) -> bool { throw std::runtime_error("the spooler went away"); },
         R"("Command list_printers failed: the spooler went away")", true},
        {"the handler answers, then throws", "/print_raw", testing::store_origin(),
         [](commands::CommandCall& call) -> bool {
             // The first answer is the one sent; the exception thrown after it produces no second
             // response.
             commands::send_reply(std::move(call.responder), commands::CommandReply::rejection("first"));
             throw std::runtime_error("second");
         },
         R"("first")", true},
        {"the handler drops its responder unanswered", "/print_raw", testing::store_origin(),
         [](commands::CommandCall& call) {
             // The responder is moved into a local that is destroyed at return, which leaves the
             // call unanswered. The route turns that into the no-answer rejection.
             [[maybe_unused]] const auto dropped = std::move(call.responder);
             return true;
         },
         R"("Command print_raw failed: no answer was given")", true},
        {"the asset origin may list printers", "/list_printers", std::string(context::ASSET_ORIGIN),
         [](commands::CommandCall& call) {
             // The asset origin is admitted for list_printers; the handler's own rejection text
             // coming back proves the call ran.
             commands::send_reply(std::move(call.responder), commands::CommandReply::rejection("listed"));
             return true;
         },
         R"("listed")", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeUnderTest under_test;
        under_test.log->behaviour = c.behaviour;
        const auto answered =
            send(under_test.bridge, post(c.path, "{}", with(page_headers(), "Origin", c.origin)));
        // Every row gives exactly one response with status 200, whether it was refused, threw, or
        // was answered.
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(answered.responses[0].status, 200);
        EXPECT_THAT(answered.responses[0].headers, ::testing::Contains(Pair("Bridge-Response", "error")));
        EXPECT_EQ(text_of(answered.responses[0].body), c.rejection);
        EXPECT_EQ(under_test.log->calls.size(), c.handler_runs ? 1u : 0u);
    }
}

// The program's own dispatcher behind the bridge: an empty JSON body is an empty object, and a
// payload of raw bytes cannot carry print_raw's arguments.
TEST(RequestRoute, ProgramDispatcherBehindTheBridge) {
    struct Case {
        std::string name;
        std::string content_type;
        std::string body;
        std::string rejection;
    };
    // With the real dispatcher, a missing printerName key and a bytes payload both fail argument
    // extraction. An empty printer name passes extraction and is refused by the command itself.
    const std::vector<Case> cases{
        {"empty JSON body", "application/json", "",
         R"("invalid args `printerName` for command `print_raw`: command print_raw missing required key printerName")"},
        {"raw bytes", "application/octet-stream", "\x1b@",
         R"("invalid args `printerName` for command `print_raw`: command print_raw expected a value for key printerName but the IPC call used a bytes payload")"},
        {"no printer name", "application/json", R"({"printerName":"","data":[27,64]})",
         R"("No printer name was given.")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // commands::dispatch_command replaces the logging handler, so these rows run the program's
        // own command code.
        BridgeUnderTest under_test(commands::dispatch_command);
        const auto answered =
            send(under_test.bridge, post("/print_raw", c.body, testing::page_headers(c.content_type)));
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(text_of(answered.responses[0].body), c.rejection);
    }
}

// The channel fetch is admitted from any page and reads its number from Bridge-Channel-Id.
TEST(RequestRoute, ChannelFetchWithoutAParkedAnswer) {
    using testing::page_headers;
    using testing::with;
    struct Case {
        std::optional<std::string> channel_id;
        std::string rejection;
    };
    // The channel id must be a decimal number within 32 unsigned bits; anything else, or no header
    // at all, counts as missing. Valid ids, 0 and 4294967295 included, find nothing because no
    // answer was parked under them.
    const std::vector<Case> cases{
        {std::nullopt, R"("missing channel id header")"},
        {"x", R"("missing channel id header")"},
        {"-1", R"("missing channel id header")"},
        {"4294967296", R"("missing channel id header")"},
        {"0", R"("data not found")"},
        {"4294967295", R"("data not found")"},
    };
    const std::string path = "/" + std::string("plugin%3Abridge%7Cfetch_channel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel_id.value_or("no header"));
        BridgeUnderTest under_test;
        // A foreign origin shows that the fetch is admitted without the page's origin check.
        auto headers = with(page_headers(), "Origin", "https://foreign.example");
        // The header is added in lower case, yet the valid ids are still found, so the header name
        // is matched regardless of case.
        if (c.channel_id) headers.emplace_back("bridge-channel-id", *c.channel_id);
        const auto answered = send(under_test.bridge, post(path, "{}", headers));
        ASSERT_EQ(answered.responses.size(), 1u);
        EXPECT_EQ(text_of(answered.responses[0].body), c.rejection);
        // The bridge answers the fetch itself; the command handler never sees it.
        EXPECT_TRUE(under_test.log->calls.empty());
    }
}

// A request of the store page whose body the test hands over when it likes.
struct HeldRequest {
    // These members are constructed before the constructor body runs, so the bridge, the log and
    // the held body all exist when the request starts.
    BridgeUnderTest under_test;
    testing::ResponseLog log;
    testing::HeldBody body;

    explicit HeldRequest(HttpHeaders headers = testing::page_headers()) {
        // Only the request head is given. body.source() lets the route ask for the body, and the
        // test supplies it later through body.done.
        handle_bridge_request(under_test.bridge, testing::post_head("/print_raw", std::move(headers)),
                              body.source(), log.respond());
    }
};

// The body is read only for a call that passed the key check and the admission, and never beyond
// the limit; what the headers alone decide is answered without it.
TEST(RequestRoute, BodyIsReadOnlyForAnAdmittedCall) {
    using testing::page_headers;
    using testing::with;
    struct Case {
        std::string name;
        HttpHeaders headers;
        bool read;
    };
    const std::vector<Case> cases{
        {"admitted", page_headers(), true},
        {"a header missing", testing::without(page_headers(), "Bridge-Error"), false},
        {"a type that is not read", page_headers("text/xml"), false},
        {"refused by the admission", with(page_headers(), "Origin", "https://other.example"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRequest held(c.headers);
        auto& [under_test, log, body] = held;
        // asked_limit is set only once the route asks for the body, so it records whether reading
        // started.
        EXPECT_EQ(body.asked_limit.has_value(), c.read);
        if (!c.read) {
            EXPECT_EQ(log.responses.size(), 1u);
            continue;
        }
        // The limit handed to the body source is the bridge's MAX_CALL_BYTES.
        EXPECT_EQ(*body.asked_limit, MAX_CALL_BYTES);
        // Nothing runs and nothing is answered while the body is being read.
        EXPECT_TRUE(log.responses.empty());
        EXPECT_TRUE(under_test.log->calls.empty());
        // Delivering the body is what runs the handler and sends the single answer.
        body.done(commands::BodyText(R"({"printerName":"Kitchen"})"));
        ASSERT_EQ(log.responses.size(), 1u);
        ASSERT_EQ(under_test.log->calls.size(), 1u);
        EXPECT_EQ(under_test.log->calls[0].json, R"({"printerName":"Kitchen"})");
    }
}

// A body that cannot be had is answered 500 with a text that says why; the command does not run.
TEST(RequestRoute, BodyThatCannotBeHad) {
    struct Case {
        std::string name;
        BodyFailure failure;
        std::string text;
    };
    const std::vector<Case> cases{
        {"over the limit", BodyFailure::too_large, "payload is larger than the limit of 33554432 bytes"},
        {"unreadable", BodyFailure::unreadable, "failed to read the request body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRequest held;
        auto& [under_test, log, body] = held;
        // The held body reports a failure instead of delivering text.
        body.done(std::unexpected(c.failure));
        // The logged responses are wrapped as an Answered so the plain-answer check can be reused.
        expect_plain({log.responses}, 500, c.text);
        EXPECT_TRUE(under_test.log->calls.empty());
    }
    {
        SCOPED_TRACE("one byte over the limit, whole");
        BridgeUnderTest under_test;
        testing::ResponseLog log;
        // A whole body just one byte past MAX_CALL_BYTES gets the same refusal as a body source
        // that reports too_large.
        handle_bridge_request(under_test.bridge, post("/print_raw", std::string(MAX_CALL_BYTES + 1, ' ')),
                              log.respond());
        expect_plain({log.responses}, 500, "payload is larger than the limit of 33554432 bytes");
    }
}

// A web view that goes while the body of one of its calls is read: the call is answered so.
TEST(RequestRoute, WebViewGoneWhileTheBodyIsRead) {
    HeldRequest held;
    auto& [under_test, log, body] = held;
    // Dropping the test's bridge pointer while the body is pending leaves the route unable to get
    // the web view once the body arrives. It refuses the call without running the command.
    under_test.bridge.reset();
    body.done(commands::BodyText("{}"));
    expect_plain({log.responses}, 500, "failed to acquire webview reference");
    EXPECT_TRUE(under_test.log->calls.empty());
}

}  // namespace
}  // namespace pos::shell::bridge
