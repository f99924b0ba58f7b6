#pragma once

#include "commands/command_call.h"
#include "context/plugin_command.h"
#include "shell/bridge/parked_answers.h"

namespace pos::shell::bridge {

// Runs a command of the bridge's own plug-ins: the channel plug-in's fetch of a parked answer,
// which reads the header Bridge-Channel-Id. Returns false, leaving the call unanswered, for every
// other plug-in command.
bool run_builtin_plugin(const context::PluginCommandName& name, commands::CommandCall& call,
                        ParkedAnswers& parked);

}  // namespace pos::shell::bridge
