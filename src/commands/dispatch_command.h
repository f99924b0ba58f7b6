#pragma once

#include "commands/command_call.h"
#include "commands/command_set.h"

namespace pos::commands {

// Routes one call to its command and answers it exactly once: with the command's value, with its
// failure message, or with the first argument error (the command then does not run). A foreign
// command name is dropped unanswered and gives false.
bool dispatch_command_with(const CommandSet& commands, CommandCall call);

// The program's command dispatcher, over the program's own commands.
bool dispatch_command(CommandCall call);

// The consuming entry: the call moves into the dispatcher's own keeping; same result.
bool dispatch_command_once(CommandCall&& call);

}  // namespace pos::commands
