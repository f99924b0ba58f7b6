#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/loopback_socket.h"

namespace pos::sandbox {

// A TCP listener on a loopback address and an ephemeral port that plays a network printer: it
// accepts connections one after another and records, per connection, every byte it receives, when
// the last byte came and when the peer closed.
class LoopbackListener {
public:
    enum class Behaviour {
        record,            // reads everything until the peer closes
        stop_reading,      // reads nothing until resume_reading(), then everything
        reset_mid_stream,  // reads kResetAfterBytes or more, then closes with a reset
    };
    static constexpr std::size_t kResetAfterBytes = 64 * 1024;

    struct Connection {
        std::vector<std::uint8_t> bytes;
        // When the last byte arrived (the system's receive time, not when the listener got round to
        // reading it).
        std::chrono::steady_clock::time_point last_byte_at;
        std::chrono::steady_clock::time_point closed_at;
        bool closed_cleanly = false;  // the peer's close arrived as end of stream, not a reset
    };

    // address: "127.0.0.1" or "::1". A listener that stops reading or resets keeps a small receive
    // buffer, so that a sender stalls after little data.
    explicit LoopbackListener(std::string address = "127.0.0.1", Behaviour behaviour = Behaviour::record);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& address() const { return address_; }

    // A listener that stops reading reads every connection to its end from now on.
    void resume_reading();

    // Waits until `count` connections have ended (or the timeout passes) and returns those that
    // have ended so far.
    std::vector<Connection> wait_for_connections(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void serve();
    bool wait_for_resume();
    bool receive(int fd, Connection& connection);

    std::string address_;
    Behaviour behaviour_;
    UniqueFd listen_fd_;
    UniqueFd wake_read_;
    UniqueFd wake_write_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool resumed_ = false;
    bool stopping_ = false;
    std::vector<Connection> finished_;
    std::thread thread_;
};

}  // namespace pos::sandbox
