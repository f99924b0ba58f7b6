#pragma once

#include <string>

#include "commands/command_error.h"
#include "commands/payload.h"

namespace pos::commands {

// Sends the payload unchanged to the named printer as one raw spooler job.
CommandResult<void> print_raw(std::string printer_name, Payload payload);

}  // namespace pos::commands
