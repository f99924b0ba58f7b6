#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "fixtures/loopback_listener.h"
#include "platform/net.h"

namespace pos::platform {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackListener;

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

TEST(SystemNet, NameWithANulIsNotCutShort) {
    const auto found = system_net().resolve(std::string_view("localhost\0.evil", 15), 9100);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), OsError::fixed(kUnexpectedNulByte));
}

}  // namespace
}  // namespace pos::platform
