#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "commands/command_reply.h"

namespace pos::commands {

// Where a reply goes back to: the calling web view and the page's two pending callbacks.
struct ReplyAddress {
    std::string webview_label;
    std::string command;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;

    bool operator==(const ReplyAddress&) const = default;
};

// The one-shot reply handle of a call. It is move-only and `send_reply` consumes it, so a call
// can be answered at most once; dropping it unanswered is how a call is released.
class CommandResponder {
public:
    // Delivers a reply by the route on which the call came; called at most once.
    using Sink = std::move_only_function<void(const ReplyAddress&, CommandReply)>;

    CommandResponder(ReplyAddress address, Sink sink) : address_(std::move(address)), sink_(std::move(sink)) {}

    // A moved-from responder is left without a sink, so it can never answer a second time.
    CommandResponder(CommandResponder&& other) noexcept
        : address_(std::move(other.address_)), sink_(std::exchange(other.sink_, nullptr)) {}
    CommandResponder& operator=(CommandResponder&& other) noexcept {
        address_ = std::move(other.address_);
        sink_ = std::exchange(other.sink_, nullptr);
        return *this;
    }
    CommandResponder(const CommandResponder&) = delete;
    CommandResponder& operator=(const CommandResponder&) = delete;
    ~CommandResponder() = default;

    const ReplyAddress& address() const { return address_; }

private:
    friend void send_reply(CommandResponder responder, CommandReply reply);

    ReplyAddress address_;
    Sink sink_;
};

// Delivers the reply to the page's pending call and uses the responder up.
void send_reply(CommandResponder responder, CommandReply reply);

}  // namespace pos::commands
