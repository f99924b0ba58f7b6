#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_reply.h"

namespace pos::shell::bridge {

// One call as the page made it: the origin of the document that made it, the command and the two
// callback numbers (random, fresh for every call of the page). A call that the page sends again
// after its request failed carries the same identity.
struct CallIdentity {
    std::string origin;
    std::string command;
    std::uint32_t success_callback = 0;
    std::uint32_t error_callback = 0;

    auto operator<=>(const CallIdentity&) const = default;
};

// How many calls of one web view are remembered. A page sends a call again right after its request
// failed, so the first attempt is among the calls started just before; a page would have to start
// this many other calls in those few milliseconds for the first attempt to be forgotten.
inline constexpr std::size_t MAX_REMEMBERED_CALLS = 1024;
// The largest reply kept for a repeat. The program's commands answer null, a message or a printer
// list, all far smaller; a larger reply is remembered as given but not kept.
inline constexpr std::size_t MAX_REMEMBERED_REPLY_BYTES = 64 * 1024;
// How many repeats of one call may wait for its first attempt to finish. The page's own script
// sends one; more are a page's doing and are let go unanswered.
inline constexpr std::size_t MAX_WAITING_REPEATS = 4;

// The request-route calls of one web view that have been started, so that a repeat of one of them
// (sent again by the message route after the request failed in the page) never runs the command a
// second time: it gets the first run's reply, or waits for it. Bounded: the oldest are forgotten.
class StartedCalls {
public:
    // Told to a waiting repeat when the first attempt ends: its reply, or nothing when the first
    // attempt ended without running the command (its body could not be read): the repeat then runs
    // in its place, and its reply is what the other waiting repeats get.
    using Waiter = std::move_only_function<void(const commands::CommandReply*)>;

    // What a repeat finds of its first attempt.
    enum class Found { nothing, running, answered };
    struct Lookup {
        Found found = Found::nothing;
        // For `answered`: the reply, or nothing when it was too large to keep.
        std::optional<commands::CommandReply> reply;
    };

    // A call has been admitted and will run once its body is read.
    void start(const CallIdentity& call);
    Lookup find(const CallIdentity& call) const;
    // Waits for a running call's end; false (and the waiter dropped) when no more may wait.
    bool wait(const CallIdentity& call, Waiter waiter);
    // The call ran and gave `reply`.
    void answered(const CallIdentity& call, const commands::CommandReply& reply);
    // The call ended without running: forgotten, unless a repeat waits to run in its place.
    void abandoned(const CallIdentity& call);

    std::size_t size() const { return calls_.size(); }

private:
    struct Entry {
        bool answered = false;
        std::optional<commands::CommandReply> reply;
        std::vector<Waiter> waiters;
    };

    std::map<CallIdentity, Entry> calls_;
    std::deque<CallIdentity> order_;  // oldest first
};

// The rejection that a repeat gets when its first attempt ran but its reply was too large to keep.
commands::CommandReply reply_not_kept(const CallIdentity& call);

}  // namespace pos::shell::bridge
