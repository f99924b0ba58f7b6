#pragma once

#include <string>
#include <vector>

#include "commands/command_error.h"

namespace pos::commands {

// The names of the printers that the print system knows, in the order its listing gives them.
CommandResult<std::vector<std::string>> list_printers();

}  // namespace pos::commands
