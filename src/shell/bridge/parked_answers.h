#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "commands/command_reply.h"

namespace pos::shell::bridge {

// A success value waiting for the page to fetch it: JSON text or raw bytes.
using ParkedValue = decltype(commands::CommandReply::Success::value);

// The answers of one web view that were too large to hand to the page in a message, kept under
// numbers counted up from 0 until the page fetches them. A number still in use is skipped.
class ParkedAnswers {
public:
    std::uint32_t park(ParkedValue value);
    // Takes the answer out; nothing when none is parked under the number.
    std::optional<ParkedValue> take(std::uint32_t id);
    std::size_t size() const { return answers_.size(); }

private:
    std::map<std::uint32_t, ParkedValue> answers_;
    std::uint32_t next_ = 0;
};

}  // namespace pos::shell::bridge
