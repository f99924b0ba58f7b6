#pragma once

#include <expected>
#include <string>

namespace pos::commands {

// The failure of a command: one English message for the calling page, without a code.
struct CommandError {
    std::string message;

    bool operator==(const CommandError&) const = default;
};

// What a command returns: its value, or the message the page is rejected with.
template <class T>
using CommandResult = std::expected<T, CommandError>;

}  // namespace pos::commands
