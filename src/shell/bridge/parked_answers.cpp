/*
 * Stores oversized success values under numeric ids until take removes them. park skips any id
 * still in use, so ids stay unique among parked answers even after next_ wraps around past the
 * largest uint32 value.
 */
#include "shell/bridge/parked_answers.h"

#include <utility>

namespace pos::shell::bridge {

std::uint32_t ParkedAnswers::park(ParkedValue value) {
    while (answers_.contains(next_)) ++next_;
    const std::uint32_t id = next_++;
    answers_.emplace(id, std::move(value));
    return id;
}

std::optional<ParkedValue> ParkedAnswers::take(std::uint32_t id) {
    auto found = answers_.find(id);
    if (found == answers_.end()) return std::nullopt;
    ParkedValue value = std::move(found->second);
    answers_.erase(found);
    return value;
}

}  // namespace pos::shell::bridge
