/*
 * Builds the application and runs its event loop; when building fails, it returns the build error
 * instead.
 */
#include "shell/app_builder.h"
#include "shell/gtk/application.h"

namespace pos::shell {

BuildError build_and_run(AppBuilder builder, context::AppContext context) {
    Application application(std::move(builder), std::move(context));
    if (auto built = application.build(); !built) return built.error();
    application.run();
}

}  // namespace pos::shell
