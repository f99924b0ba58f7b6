#include "shell/bridge/started_calls.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

namespace pos::shell::bridge {
namespace {

std::size_t reply_size(const commands::CommandReply& reply) {
    if (const auto* rejection = std::get_if<commands::CommandReply::Rejection>(&reply.outcome))
        return rejection->value.text.size();
    const auto& value = std::get<commands::CommandReply::Success>(reply.outcome).value;
    if (const auto* json = std::get_if<commands::CommandReply::Json>(&value)) return json->text.size();
    return std::get<std::vector<std::uint8_t>>(value).size();
}

}  // namespace

void StartedCalls::start(const CallIdentity& call) {
    // The same identity again (only a page that repeats its own random numbers makes one): the
    // newer call is the one remembered.
    if (calls_.erase(call) != 0) std::erase(order_, call);
    calls_.emplace(call, Entry{});
    order_.push_back(call);
    while (order_.size() > MAX_REMEMBERED_CALLS) {
        // Repeats still waiting for a forgotten call are let go unanswered.
        calls_.erase(order_.front());
        order_.pop_front();
    }
}

StartedCalls::Lookup StartedCalls::find(const CallIdentity& call) const {
    const auto found = calls_.find(call);
    if (found == calls_.end()) return {};
    if (!found->second.answered) return {Found::running, std::nullopt};
    return {Found::answered, found->second.reply};
}

bool StartedCalls::wait(const CallIdentity& call, Waiter waiter) {
    const auto found = calls_.find(call);
    if (found == calls_.end() || found->second.answered ||
        found->second.waiters.size() >= MAX_WAITING_REPEATS)
        return false;
    found->second.waiters.push_back(std::move(waiter));
    return true;
}

void StartedCalls::answered(const CallIdentity& call, const commands::CommandReply& reply) {
    const auto found = calls_.find(call);
    if (found == calls_.end()) return;
    Entry& entry = found->second;
    entry.answered = true;
    if (reply_size(reply) <= MAX_REMEMBERED_REPLY_BYTES) entry.reply = reply;
    // A waiter may start calls of its own: the list is taken out before any of them runs.
    auto waiters = std::exchange(entry.waiters, {});
    for (auto& waiter : waiters) waiter(&reply);
}

void StartedCalls::abandoned(const CallIdentity& call) {
    const auto found = calls_.find(call);
    if (found == calls_.end()) return;
    auto& waiters = found->second.waiters;
    if (waiters.empty()) {
        calls_.erase(found);
        std::erase(order_, call);
        return;
    }
    // The first waiting repeat runs the command in the first attempt's place; the others go on
    // waiting, now for its reply.
    auto first = std::move(waiters.front());
    waiters.erase(waiters.begin());
    first(nullptr);
}

commands::CommandReply reply_not_kept(const CallIdentity& call) {
    return commands::CommandReply::rejection(
        fmt::format("Command {} already ran, and its answer was too large to give again", call.command));
}

}  // namespace pos::shell::bridge
