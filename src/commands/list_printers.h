#pragma once

#include <string>
#include <vector>

#include "commands/command_error.h"
#include "platform/process.h"

namespace pos::commands {

// The names of the printers that the print system knows, in the order its listing gives them.
CommandResult<std::vector<std::string>> list_printers();

// The same, with the listing program looked for where `search` says rather than in this
// program's own folder and PATH.
CommandResult<std::vector<std::string>> list_printers_found_by(const platform::ProgramSearch& search);

}  // namespace pos::commands
