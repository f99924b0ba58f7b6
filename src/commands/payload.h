#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/command_error.h"

namespace pos::commands {

// The bytes of a print job, exactly as the page sent them (its `data` argument).
using Payload = std::vector<std::uint8_t>;

inline constexpr std::size_t MAX_PRINT_PAYLOAD = 4'194'304;

// The two payload checks that both printing commands make, in their order: empty, then too large.
std::optional<CommandError> check_payload(const Payload& payload);

}  // namespace pos::commands
