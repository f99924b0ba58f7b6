#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/net.h"
#include "sandbox/loopback_listener.h"

namespace pos::platform {
namespace {

using namespace std::chrono_literals;
using sandbox::LoopbackListener;

// A send after the peer's reset has been reported is the one that would raise SIGPIPE and end the
// whole program; it must come back as an error instead.
TEST(SystemNet, SendingToAPeerThatHasGoneAwayFailsWithoutASignal) {
    LoopbackListener listener("127.0.0.1", LoopbackListener::Behaviour::reset_mid_stream);
    auto socket = system_net().connect(SocketAddress::ipv4({127, 0, 0, 1}, listener.port()), 2500ms);
    ASSERT_TRUE(socket);
    ASSERT_TRUE((*socket)->set_send_timeout(2500ms));

    const std::vector<std::uint8_t> chunk(64 * 1024, 0x5A);
    std::vector<OsError> errors;
    for (int i = 0; i < 1000 && (errors.empty() || errors.back() != OsError::from_code(EPIPE)); ++i) {
        if (auto sent = (*socket)->send(chunk); !sent) errors.push_back(sent.error());
    }
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), OsError::from_code(ECONNRESET));
    EXPECT_EQ(errors.back(), OsError::from_code(EPIPE));
}

// One send of a buffer far larger than the peer's window: the system takes it in parts while the
// peer reads them, and the call answers only when all of it is gone.
TEST(SystemNet, OneSendHandsOverTheWholeBuffer) {
    LoopbackListener listener;
    const std::vector<std::uint8_t> bytes(8 << 20, 0xA5);
    {
        auto socket = system_net().connect(SocketAddress::ipv4({127, 0, 0, 1}, listener.port()), 2500ms);
        ASSERT_TRUE(socket);
        ASSERT_TRUE((*socket)->set_send_timeout(2500ms));
        const auto sent = (*socket)->send(bytes);
        ASSERT_TRUE(sent);
        EXPECT_EQ(*sent, bytes.size());
    }
    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.front().bytes.size(), bytes.size());
}

// A peer that takes part of the buffer and then nothing: the send time-out bounds the whole call,
// not each of the waits inside it, and the call fails with the time-out however many bytes went.
TEST(SystemNet, SendToAPeerThatStopsReadingTimesOutOnceForTheWholeBuffer) {
    using Clock = std::chrono::steady_clock;
    LoopbackListener listener("127.0.0.1", LoopbackListener::Behaviour::stop_reading);
    const std::vector<std::uint8_t> bytes(4 << 20, 0x5A);
    auto socket = system_net().connect(SocketAddress::ipv4({127, 0, 0, 1}, listener.port()), 2500ms);
    ASSERT_TRUE(socket);
    ASSERT_TRUE((*socket)->set_send_timeout(1000ms));

    const auto started = Clock::now();
    const auto sent = (*socket)->send(bytes);
    const auto elapsed = Clock::now() - started;
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), OsError::from_code(ETIMEDOUT));
    EXPECT_GE(elapsed, 1000ms);
    EXPECT_LT(elapsed, 2000ms);

    socket->reset();
    listener.resume_reading();
    const auto connections = listener.wait_for_connections(1);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_GT(connections.front().bytes.size(), 0u) << "nothing went out before the stall";
    EXPECT_LT(connections.front().bytes.size(), bytes.size());
}

TEST(SystemNet, NameWithANulIsNotCutShort) {
    const auto found = system_net().resolve(std::string_view("localhost\0.evil", 15), 9100);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), OsError::fixed(kUnexpectedNulByte));
}

}  // namespace
}  // namespace pos::platform
