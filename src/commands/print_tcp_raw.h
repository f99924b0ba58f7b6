#pragma once

#include <cstdint>
#include <string>

#include "commands/command_error.h"
#include "commands/payload.h"

namespace pos::commands {

// Writes the payload unchanged to a network printer over a plain TCP connection.
CommandResult<void> print_tcp_raw(std::string host, std::uint16_t port, Payload payload);

}  // namespace pos::commands
