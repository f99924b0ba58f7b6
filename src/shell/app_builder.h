#pragma once

#include <string>

#include "commands/command_handler.h"
#include "context/app_context.h"

namespace pos::shell {

// The application builder with the framework's defaults: the per-run call key, a command handler
// that takes no call, and nothing else (no plug-in, set-up hook, menu, tray, listener or scheme of
// the program's own).
class AppBuilder {
public:
    AppBuilder();

    // Replaces the default handler (which takes no call) with the program's dispatcher.
    void set_command_handler(commands::CommandHandler handler);

    const std::string& call_key() const { return call_key_; }

private:
    friend class Application;

    std::string call_key_;
    commands::CommandHandler command_handler_;
};

// Why building the application failed; its debug description follows the fatal sentence of start-up.
struct BuildError {
    std::string description;
};

// Builds the application and runs the event loop on the calling (main) thread. It does not come back
// while the application runs: closing the window "main" ends the process with exit code 0 from
// inside the loop. It returns only when building fails. A failure of the set-up when the loop is
// ready raises the fatal error "Failed to setup app: …", which unwinds out of here.
BuildError build_and_run(AppBuilder builder, context::AppContext context);

}  // namespace pos::shell
