#include "commands/print_tcp_raw.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "fixtures/full_backlog_listener.h"
#include "fixtures/open_sockets.h"
#include "platform/net.h"
#include "sandbox/loopback_listener.h"
#include "sandbox/loopback_socket.h"

namespace pos::commands {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using sandbox::LoopbackListener;
using testing::open_sockets;
using testing::OpenSocket;

template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using Bytes = std::vector<std::uint8_t>;

Bytes every_byte_value() {
    Bytes payload(256);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    return payload;
}

// The largest payload, in a pattern that does not repeat at any power-of-two stride, so that a
// lost, doubled or reordered chunk shows.
Bytes largest_payload() {
    Bytes payload(MAX_PRINT_PAYLOAD);
    std::uint32_t state = 2463534242u;
    for (auto& byte : payload) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return payload;
}

bool is_prefix_of(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The loopback address that the system's resolver gives first for "localhost".
std::string first_localhost_address() {
    const auto found = platform::system_net().resolve("localhost", 1);
    if (!found || found->empty()) throw std::runtime_error("localhost does not resolve");
    const auto& first = found->front();
    return first.family == platform::SocketAddress::Family::ipv4 ? "127.0.0.1" : "::1";
}

std::vector<OpenSocket> added_since(const std::vector<OpenSocket>& before,
                                    const std::vector<OpenSocket>& now) {
    std::vector<OpenSocket> added;
    std::ranges::copy_if(now, std::back_inserter(added),
                         [&](const OpenSocket& s) { return std::ranges::find(before, s) == before.end(); });
    return added;
}

// ---- delivery: the bytes arrive unchanged, then the pause, then an orderly close ----

struct DeliveryCase {
    std::string name;
    std::function<std::string()> listen_on;
    std::string host;  // empty: the listener's own address
};

class Delivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Delivery, BytesArriveUnchangedAndTheCloseFollowsThePause) {
    const auto& c = GetParam();
    LoopbackListener listener(c.listen_on());
    const auto sockets_before = open_sockets();
    const Bytes payload = every_byte_value();

    const auto started = Clock::now();
    const auto result = print_tcp_raw(c.host.empty() ? listener.address() : c.host, listener.port(), payload);
    const auto returned = Clock::now();
    ASSERT_TRUE(result) << result.error().message;

    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    const auto& connection = connections.front();
    EXPECT_EQ(connection.bytes, payload);
    EXPECT_TRUE(connection.closed_cleanly) << "closed with a reset";
    // A small payload has arrived before its send returned, so the gap is the command's own pause.
    EXPECT_GE(connection.closed_at - connection.last_byte_at, POST_SEND_PAUSE);
    EXPECT_GE(returned - started, POST_SEND_PAUSE);
    EXPECT_EQ(open_sockets(), sockets_before);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Delivery,
    ::testing::Values(DeliveryCase{"Ipv4", [] { return "127.0.0.1"s; }, ""},
                      DeliveryCase{"Ipv4AmongBlanks", [] { return "127.0.0.1"s; }, "\u3000 127.0.0.1\t\n"},
                      DeliveryCase{"BareIpv6ThroughTheResolver", [] { return "::1"s; }, ""},
                      DeliveryCase{"BracketedIpv6", [] { return "::1"s; }, "[::1]"},
                      DeliveryCase{"Localhost", first_localhost_address, "localhost"}),
    [](const auto& info) { return info.param.name; });

TEST(PrintTcpRawDelivery, LargestPayloadArrivesUnchanged) {
    LoopbackListener listener;
    const Bytes payload = largest_payload();
    const auto result = print_tcp_raw("127.0.0.1", listener.port(), payload);
    ASSERT_TRUE(result) << result.error().message;
    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.front().bytes.size(), payload.size());
    EXPECT_TRUE(connections.front().bytes == payload) << "the bytes arrived changed";
    EXPECT_TRUE(connections.front().closed_cleanly) << "closed with a reset";
}

// ---- failures that come at once: the message, and no socket left open ----

struct Target {
    std::string host;
    std::uint16_t port;
    std::string message;
    std::shared_ptr<void> holds;  // what plays the printer, for as long as the call runs
};

struct ImmediateFailureCase {
    std::string name;
    std::function<Target()> target;
};

// A port that is bound but never listened on: every connect to it is refused.
Target refused(const std::string& address, const std::string& host, const std::string& quoted) {
    auto bound = std::make_shared<sandbox::BoundSocket>(sandbox::bind_loopback(address));
    return {host, bound->port,
            fmt::format("Could not connect to {}:{}: Connection refused (os error 111)", quoted, bound->port),
            bound};
}

class ImmediateFailure : public ::testing::TestWithParam<ImmediateFailureCase> {};

TEST_P(ImmediateFailure, ReportsItsMessageAndLeavesNoSocketOpen) {
    const Target target = GetParam().target();
    const auto sockets_before = open_sockets();
    const auto result = print_tcp_raw(target.host, target.port, every_byte_value());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, target.message);
    EXPECT_EQ(open_sockets(), sockets_before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ImmediateFailure,
    ::testing::Values(
        ImmediateFailureCase{"RefusedOnIpv4", [] { return refused("127.0.0.1", "127.0.0.1", "127.0.0.1"); }},
        ImmediateFailureCase{"RefusedOnBareIpv6", [] { return refused("::1", "::1", "::1"); }},
        ImmediateFailureCase{"RefusedOnBracketedIpv6", [] { return refused("::1", "[::1]", "[::1]"); }},
        ImmediateFailureCase{"RefusedOnLocalhost",
                             [] { return refused(first_localhost_address(), "localhost", "localhost"); }},
        ImmediateFailureCase{"NulInTheHost",
                             [] {
                                 return Target{"127.0.0.1\0.evil"s, 9100,
                                               "Could not resolve 127.0.0.1\0.evil:9100: "
                                               "file name contained an unexpected NUL byte"s,
                                               nullptr};
                             }}),
    [](const auto& info) { return info.param.name; });

// ---- failures that take the time-out ----

TEST(PrintTcpRawTimeouts, UnansweredConnectGivesUpAfterTheTimeoutWithACloseOnExecSocket) {
    testing::FullBacklogListener listener;
    const auto sockets_before = open_sockets();

    const auto started = Clock::now();
    auto call = std::async(std::launch::async,
                           [&] { return print_tcp_raw("127.0.0.1", listener.port(), every_byte_value()); });
    // While the connect waits, its socket exists; it must not leak into child processes.
    std::vector<OpenSocket> while_connecting;
    while (while_connecting.empty() && call.wait_for(10ms) == std::future_status::timeout) {
        while_connecting = added_since(sockets_before, open_sockets());
    }
    const auto result = call.get();
    const auto elapsed = Clock::now() - started;

    EXPECT_THAT(while_connecting, Not(IsEmpty()));
    EXPECT_THAT(while_connecting, Each(Field(&OpenSocket::close_on_exec, true)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              fmt::format("Could not connect to 127.0.0.1:{}: connection timed out", listener.port()));
    EXPECT_GE(elapsed, PRINTER_IO_TIMEOUT);
    // Unbounded, the system would keep retrying the connect for minutes.
    EXPECT_LT(elapsed, PRINTER_IO_TIMEOUT + 10s);
    EXPECT_EQ(open_sockets(), sockets_before);
}

// The printer takes some bytes, then none: the sends move the job in several parts before the
// stall, and the whole rest of it gets one time-out. Were each part to get a time-out of its own,
// the window would stay frozen for several of them.
TEST(PrintTcpRawTimeouts, PrinterThatStopsReadingFailsTheSendAfterOneTimeout) {
    LoopbackListener listener("127.0.0.1", LoopbackListener::Behaviour::stop_reading);
    const auto sockets_before = open_sockets();
    const Bytes payload = largest_payload();

    const auto started = Clock::now();
    const auto result = print_tcp_raw("127.0.0.1", listener.port(), payload);
    const auto elapsed = Clock::now() - started;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              fmt::format("Failed to send print data to 127.0.0.1:{}: Connection timed out (os error 110)",
                          listener.port()));
    EXPECT_GE(elapsed, PRINTER_IO_TIMEOUT);
    // One time-out and the connect on loopback, however busy the machine: a second time-out could
    // not fit below this.
    EXPECT_LT(elapsed, 2 * PRINTER_IO_TIMEOUT);

    // What the sends took before the stall is still delivered, in order, and nothing more.
    listener.resume_reading();
    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    const auto& received = connections.front().bytes;
    EXPECT_GT(received.size(), 0u);
    EXPECT_LT(received.size(), payload.size());
    EXPECT_TRUE(is_prefix_of(received, payload)) << "the bytes arrived changed";
    EXPECT_EQ(open_sockets(), sockets_before);
}

// ---- a printer that goes away mid-stream ----

TEST(PrintTcpRawPeerReset, FailsTheSendAndTheProcessCarriesOn) {
    LoopbackListener listener("127.0.0.1", LoopbackListener::Behaviour::reset_mid_stream);
    const auto sockets_before = open_sockets();
    const Bytes payload = largest_payload();

    const auto result = print_tcp_raw("127.0.0.1", listener.port(), payload);
    ASSERT_FALSE(result);
    const std::string prefix = fmt::format("Failed to send print data to 127.0.0.1:{}: ", listener.port());
    EXPECT_THAT(result.error().message, AnyOf(prefix + "Connection reset by peer (os error 104)",
                                              prefix + "Broken pipe (os error 32)"));

    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_GE(connections.front().bytes.size(), LoopbackListener::kResetAfterBytes);
    EXPECT_TRUE(is_prefix_of(connections.front().bytes, payload)) << "the bytes arrived changed";
    EXPECT_EQ(open_sockets(), sockets_before);
}

}  // namespace
}  // namespace pos::commands
