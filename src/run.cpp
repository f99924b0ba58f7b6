#include "run.h"

#include <utility>

#include "commands/dispatch_command.h"
#include "context/app_context.h"
#include "shell/app_builder.h"
#include "shell/start_up.h"

namespace pos {

void run() {
    shell::AppBuilder builder;
    // The program's only change to the framework's defaults.
    builder.set_command_handler(commands::dispatch_command);
    shell::start_application(context::build_generated_context, [&builder](context::AppContext context) {
        return shell::build_and_run(std::move(builder), std::move(context));
    });
}

}  // namespace pos
