#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_error.h"
#include "commands/payload.h"

namespace pos::commands {

// The commands a dispatcher calls, one callable each, so that the dispatcher can be run against
// stand-ins that record what reaches them.
struct CommandSet {
    std::function<CommandResult<std::vector<std::string>>()> list_printers;
    std::function<CommandResult<void>(std::string printer_name, Payload payload)> print_raw;
    std::function<CommandResult<void>(std::string host, std::uint16_t port, Payload payload)> print_tcp_raw;
};

// The program's own commands.
const CommandSet& program_commands();

}  // namespace pos::commands
