#include "shell/app_builder.h"

#include <utility>

#include "shell/call_key.h"

namespace pos::shell {

// Until the program installs its dispatcher, no call is the application's own: each is dropped
// unanswered, and the bridge answers it as a foreign command.
AppBuilder::AppBuilder()
    : call_key_(make_call_key()), command_handler_([](commands::CommandCall) { return false; }) {}

void AppBuilder::set_command_handler(commands::CommandHandler handler) {
    command_handler_ = std::move(handler);
}

}  // namespace pos::shell
