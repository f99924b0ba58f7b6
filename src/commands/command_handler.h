#pragma once

#include <functional>

#include "commands/command_call.h"

namespace pos::commands {

// What the application takes as its command dispatcher. It takes each call over whole and returns
// true when the call was its own (it has then answered it), false when the command name is foreign
// (it has then dropped the call unanswered, and the caller answers it).
using CommandHandler = std::move_only_function<bool(CommandCall)>;

}  // namespace pos::commands
