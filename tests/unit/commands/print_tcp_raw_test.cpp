/*
 * Tests print_tcp_raw, which checks its arguments, finds the printer's address, connects, sets a
 * send timeout, writes the payload in as many sends as it takes, pauses and closes the socket.
 * ScriptedNet fakes the socket layer: it records each call as text in calls, keeps the bytes sent,
 * counts open sockets and answers from fields a test may set. The tables cover the order of the
 * argument checks, which host texts connect directly and which go to the resolver, and each
 * failing step with its message and calls.
 */
#include "commands/print_tcp_raw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <functional>
#include <numeric>

#include "fixtures/scripted_net.h"

namespace pos::commands {
namespace {

using platform::OsError;
using platform::SocketAddress;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::ScriptedNet;
using namespace std::string_literals;

// Cases are named by their name, not dumped as bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
// Any case type with a name member prints as that name in gtest's messages; the requires clause
// keeps other types out of this overload.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Bytes run 1, 2, 3 and on, wrapping past 255, so a chunk sent out of order or twice would show in
// net.sent.
std::vector<std::uint8_t> payload_of(std::size_t size) {
    std::vector<std::uint8_t> payload(size);
    std::iota(payload.begin(), payload.end(), std::uint8_t{1});
    return payload;
}

// Passes what net.pause() returns as the command's pause, which is how the 150 ms pause before
// closing ends up in net.calls.
CommandResult<void> print(ScriptedNet& net, std::string host, std::uint16_t port, const Payload& payload) {
    return print_tcp_raw(net, net.pause(), std::move(host), port, payload);
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// ---- argument checks: the first that fails decides, and nothing reaches the socket layer ----

struct RefusedCase {
    std::string name;
    std::string host;
    std::uint16_t port;
    std::size_t payload_size;
    std::string message;
};

class RefusedArguments : public ::testing::TestWithParam<RefusedCase> {};

// A refused call must leave net.calls empty, so no resolve, connect or socket call may happen
// before every check passes.
TEST_P(RefusedArguments, FailWithTheFirstCheckAndTouchNothing) {
    const auto& c = GetParam();
    ScriptedNet net;
    const auto result = print(net, c.host, c.port, payload_of(c.payload_size));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_THAT(net.calls, IsEmpty());
}

const std::string kNoHost = "No printer host/IP was given.";
const std::string kTooLong = "Printer host is too long.";
const std::string kBadPort = "Invalid printer port (must be 1-65535).";
const std::string kEmpty = "Nothing to print (empty payload).";

// The checks run in this order: a host empty after trimming, Unicode white space included; then a
// trimmed host over 255 bytes in UTF-8, so 128 two-byte characters make 256 and fail; then port 0;
// then an empty payload; then one above MAX_PRINT_PAYLOAD. Blanks around the host are not counted,
// so TooLongBeforePortZero fails on its 256 letters alone.
INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedArguments,
    ::testing::Values(RefusedCase{"EmptyHost", "", 9100, 1, kNoHost},
                      RefusedCase{"EmptyHostBeforePortZero", "", 0, 0, kNoHost},
                      RefusedCase{"ThreeHundredBlanks", std::string(300, ' '), 9100, 1, kNoHost},
                      RefusedCase{"OnlyUnicodeWhiteSpace",
                                  "\t\n\v\f\r\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000",
                                  9100, 1, kNoHost},
                      RefusedCase{"TwoHundredFiftySixLetters", std::string(256, 'a'), 9100, 1, kTooLong},
                      RefusedCase{"LengthCountsUtf8Bytes", repeat("\u00e9", 128), 9100, 1, kTooLong},
                      RefusedCase{"TooLongBeforePortZero", " " + std::string(256, 'a') + " ", 0, 0, kTooLong},
                      RefusedCase{"PortZeroBeforeEmptyPayload", " 192.168.1.50 ", 0, 0, kBadPort},
                      RefusedCase{"EmptyPayload", "printer", 9100, 0, kEmpty},
                      RefusedCase{"PayloadOneByteTooLarge", "printer", 9100, MAX_PRINT_PAYLOAD + 1,
                                  "Print payload too large (4194305 bytes, max 4194304)."}),
    [](const auto& info) { return info.param.name; });

// A `data` array too long to print reaches the command counted only; the checks come in the same
// order and the refusal names the length the page sent.
TEST(PrintTcpRawChecks, CountedOnlyPayloadIsRefusedByItsLengthInTheChecksOrder) {
    // A counted-only size of 40,000,000 shows the size check comes last: port 0 is reported before
    // it, and a blank host before that.
    const Payload counted = Payload::counted_only(40'000'000);
    for (const auto& [host, port, message] :
         {std::tuple{"printer", 9100, "Print payload too large (40000000 bytes, max 4194304)."},
          std::tuple{"printer", 0, "Invalid printer port (must be 1-65535)."},
          std::tuple{" ", 9100, "No printer host/IP was given."}}) {
        ScriptedNet net;
        const auto result = print(net, host, static_cast<std::uint16_t>(port), counted);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, message);
        EXPECT_THAT(net.calls, IsEmpty());
    }
}

// ---- what the checks let through, and where the address goes ----

struct AddressCase {
    std::string name;
    std::string host;
    std::size_t payload_size;
    std::string first_call;  // the resolver's question, or the connect when the text is numeric
};

class AcceptedAddress : public ::testing::TestWithParam<AddressCase> {};

// Only the first recorded call is compared. It is a resolve when the trimmed host is not taken as
// a numeric address; otherwise it is a connect with the 2500 ms timeout and no resolve before it.
TEST_P(AcceptedAddress, ReachesTheResolverOrConnectsDirectly) {
    const auto& c = GetParam();
    ScriptedNet net;
    const auto result = print(net, c.host, 9100, payload_of(c.payload_size));
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_FALSE(net.calls.empty());
    EXPECT_EQ(net.calls.front(), c.first_call);
}

// Here a dotted IPv4 address without leading zeros, or an IPv6 address in brackets with or without
// a zone, is connected to directly. A bare IPv6 address, a host followed by a port, and a name all
// go to the resolver as written, with 9100 passed beside them. Inner blanks stay, and 200 letters
// plus 100 blanks pass because the blanks are trimmed before the length check.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AcceptedAddress,
    ::testing::Values(
        AddressCase{"BlanksAroundIpv4AreTrimmedAndItIsNumeric", " 192.168.1.50 ", 1,
                    "connect 192.168.1.50:9100 2500ms"},
        AddressCase{"BracketedIpv6IsNumeric", "[fe80::1]", 1, "connect [fe80:0:0:0:0:0:0:1]:9100 2500ms"},
        AddressCase{"BracketedIpv6WithZoneIsNumeric", "[fe80::1%7]", 1,
                    "connect [fe80:0:0:0:0:0:0:1%7]:9100 2500ms"},
        AddressCase{"BareIpv6IsSplitAtTheLastColon", "fe80::1", 1, "resolve fe80::1 9100"},
        AddressCase{"HostCarryingAPortGoesToTheResolverWhole", "192.168.1.50:9100", 1,
                    "resolve 192.168.1.50:9100 9100"},
        AddressCase{"BracketedIpv6WithAPortGoesToTheResolver", "[fe80::1]:9100", 1,
                    "resolve [fe80::1]:9100 9100"},
        AddressCase{"Ipv4WithLeadingZerosIsAName", "192.168.001.50", 1, "resolve 192.168.001.50 9100"},
        AddressCase{"NameTrimmedOfUnicodeWhiteSpace", "\u00a0\u3000printer.local\u2028", 1,
                    "resolve printer.local 9100"},
        AddressCase{"InnerBlanksStay", " my printer ", 1, "resolve my printer 9100"},
        AddressCase{"TwoHundredLettersAndHundredBlanks", std::string(200, 'a') + std::string(100, ' '), 1,
                    "resolve " + std::string(200, 'a') + " 9100"},
        AddressCase{"TwoHundredFiftyFiveLetters", std::string(255, 'a'), 1,
                    "resolve " + std::string(255, 'a') + " 9100"},
        AddressCase{"LargestPayload", "printer", MAX_PRINT_PAYLOAD, "resolve printer 9100"}),
    [](const auto& info) { return info.param.name; });

// ---- a successful call, step by step ----

TEST(PrintTcpRaw, ConnectsSetsTheTimeoutWritesPausesThenCloses) {
    // The resolver answers with fe80::1, which the fake prints in full form when connecting. One
    // send takes all 10 bytes, and the pause and close follow it.
    ScriptedNet net;
    net.resolve_answer =
        std::vector{SocketAddress::ipv6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 9100)};
    const auto payload = payload_of(10);
    ASSERT_TRUE(print(net, "fe80::1", 9100, payload));
    EXPECT_THAT(net.calls, ElementsAre("resolve fe80::1 9100", "connect [fe80:0:0:0:0:0:0:1]:9100 2500ms",
                                       "send timeout 2500ms", "send 10", "pause 150ms", "close"));
    EXPECT_EQ(net.sent, payload);
}

// Each send is offered what is left. After 10, 3 are taken and 7 remain; after 1 is taken, 6
// remain; after 4, 2 remain, and the next send takes those 2. net.sent must still equal the
// payload.
TEST(PrintTcpRaw, PartialWritesContinueFromWhereTheyStopped) {
    ScriptedNet net;
    net.send_answers = {3, 1, 4};
    const auto payload = payload_of(10);
    ASSERT_TRUE(print(net, "printer", 9100, payload));
    EXPECT_THAT(net.calls,
                ElementsAre("resolve printer 9100", "connect 127.0.0.1:9100 2500ms", "send timeout 2500ms",
                            "send 10", "send 7", "send 6", "send 2", "pause 150ms", "close"));
    EXPECT_EQ(net.sent, payload);
}

// ---- failures after the checks: the message, what was called, and the socket closed ----

struct FailureCase {
    std::string name;
    // Sets the fake's answers for this case before the call.
    std::function<void(ScriptedNet&)> script;
    std::string message;
    std::vector<std::string> calls;
    // Defaults to printer, so kResolve and kConnect describe the calls unless a case names another
    // host.
    std::string host = "printer";
};

class FailedStep : public ::testing::TestWithParam<FailureCase> {};

// open_sockets of 0 shows no socket is left open. A close call is listed only for failures after
// connecting, as the table shows.
TEST_P(FailedStep, EndsTheCallWithItsMessageAndClosesTheSocket) {
    const auto& c = GetParam();
    ScriptedNet net;
    c.script(net);
    const auto result = print(net, c.host, 9100, payload_of(10));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_THAT(net.calls, ElementsAreArray(c.calls));
    EXPECT_EQ(net.open_sockets, 0);
}

// code wraps an OS error number and fixed a literal text, each as a failed answer for the fake to
// give.
std::unexpected<OsError> code(int value) { return std::unexpected(OsError::from_code(value)); }
std::unexpected<OsError> fixed(std::string_view text) { return std::unexpected(OsError::fixed(text)); }

const std::string kResolve = "resolve printer 9100";
const std::string kConnect = "connect 127.0.0.1:9100 2500ms";
const std::string kTimeout = "send timeout 2500ms";

// Messages quote the host text as given, plus :9100, not the address tried. So fe80::1 appears
// without brackets, and a host that already carries a port gets a second one. OS errors add their
// text and an os error number; fixed texts appear alone. An empty address list gives the resolve
// message with nothing after it. A NUL in the host fails before any call.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedStep,
    ::testing::Values(
        FailureCase{"ResolverFails",
                    [](ScriptedNet& net) {
                        // EAI_NONAME is a getaddrinfo error code; the message reports it as os
                        // error -2.
                        net.resolve_answer = std::unexpected(OsError::from_resolver(EAI_NONAME));
                    },
                    "Could not resolve printer:9100: Name or service not known (os error -2)",
                    {kResolve}},
        FailureCase{"ResolverFindsNoAddress",
                    [](ScriptedNet& net) { net.resolve_answer = {}; },
                    "Could not resolve printer:9100",
                    {kResolve}},
        FailureCase{"NulInTheHostNeverReachesTheResolver",
                    [](ScriptedNet&) {},
                    "Could not resolve pr\0inter:9100: file name contained an unexpected NUL byte"s,
                    {},
                    "pr\0inter"s},
        FailureCase{"HostCarryingAPortIsNotResolvable",
                    [](ScriptedNet& net) {
                        net.resolve_answer = std::unexpected(OsError::from_resolver(EAI_NONAME));
                    },
                    "Could not resolve 192.168.1.50:9100:9100: Name or service not known (os error -2)",
                    {"resolve 192.168.1.50:9100 9100"},
                    "192.168.1.50:9100"},
        FailureCase{"ConnectRefused",
                    [](ScriptedNet& net) { net.connect_answer = code(ECONNREFUSED); },
                    "Could not connect to printer:9100: Connection refused (os error 111)",
                    {kResolve, kConnect}},
        FailureCase{"ConnectUnanswered",
                    [](ScriptedNet& net) { net.connect_answer = fixed(platform::kConnectionTimedOut); },
                    "Could not connect to printer:9100: connection timed out",
                    {kResolve, kConnect}},
        FailureCase{"OnlyTheFirstAddressIsTried",
                    [](ScriptedNet& net) {
                        // Two addresses come back, yet after the refused connect to the first no
                        // second connect follows.
                        net.resolve_answer = std::vector{
                            SocketAddress::ipv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 9100),
                            SocketAddress::ipv4({127, 0, 0, 1}, 9100)};
                        net.connect_answer = code(ECONNREFUSED);
                    },
                    "Could not connect to printer:9100: Connection refused (os error 111)",
                    {kResolve, "connect [0:0:0:0:0:0:0:1]:9100 2500ms"}},
        FailureCase{"BareIpv6AddressTextIsQuotedWithoutBrackets",
                    [](ScriptedNet& net) { net.connect_answer = code(ENETUNREACH); },
                    "Could not connect to fe80::1:9100: Network is unreachable (os error 101)",
                    {"resolve fe80::1 9100", kConnect},
                    "fe80::1"},
        FailureCase{"SendTimeoutCannotBeSet",
                    [](ScriptedNet& net) { net.send_timeout_answer = code(EINVAL); },
                    "Socket setup failed: Invalid argument (os error 22)",
                    {kResolve, kConnect, kTimeout, "close"}},
        FailureCase{"FirstSendFails",
                    [](ScriptedNet& net) { net.send_answers = {code(ECONNRESET)}; },
                    "Failed to send print data to printer:9100: Connection reset by peer (os error 104)",
                    {kResolve, kConnect, kTimeout, "send 10", "close"}},
        FailureCase{"SendFailsAfterPartOfThePayload",
                    [](ScriptedNet& net) {
                        // The first send takes 4 bytes, so the second is offered 6 and fails with
                        // a broken pipe.
                        net.send_answers = {4, code(EPIPE)};
                    },
                    "Failed to send print data to printer:9100: Broken pipe (os error 32)",
                    {kResolve, kConnect, kTimeout, "send 10", "send 6", "close"}},
        FailureCase{"SendTimesOut",
                    [](ScriptedNet& net) { net.send_answers = {code(ETIMEDOUT)}; },
                    "Failed to send print data to printer:9100: Connection timed out (os error 110)",
                    {kResolve, kConnect, kTimeout, "send 10", "close"}},
        FailureCase{"InterruptedSendIsNotRetried",
                    [](ScriptedNet& net) { net.send_answers = {code(EINTR)}; },
                    "Failed to send print data to printer:9100: Interrupted system call (os error 4)",
                    {kResolve, kConnect, kTimeout, "send 10", "close"}},
        FailureCase{"SendWritesNothing",
                    [](ScriptedNet& net) {
                        // Two bytes go out, then a send that writes 0 of the remaining 8 ends the
                        // call with the fixed message about the whole buffer.
                        net.send_answers = {2, 0};
                    },
                    "Failed to send print data to printer:9100: failed to write whole buffer",
                    {kResolve, kConnect, kTimeout, "send 10", "send 8", "close"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pos::commands
