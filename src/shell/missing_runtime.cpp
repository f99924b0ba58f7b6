/*
 * Builds the missing-runtime dialog text and picks the folder for the engine's helper programs,
 * both plain functions of their inputs.
 */
#include "shell/missing_runtime.h"

#include <fmt/core.h>

namespace pos::shell {

std::string missing_runtime_text() {
    return fmt::format(
        "Could not find the {0} Runtime.\n"
        "\n"
        "Make sure it is installed or download it from <a href=\"{1}\">{1}</a>\n"
        "\n"
        "You may have it installed on another user account, but it is not available for this one.\n",
        WEB_RUNTIME_NAME, WEB_RUNTIME_INSTALL_PAGE);
}

std::filesystem::path web_runtime_folder(const std::optional<std::string>& webkit_exec_path,
                                         const std::filesystem::path& engine_library_folder) {
    // An empty WEBKIT_EXEC_PATH counts as unset, so it falls back to the package folder beside the
    // engine library.
    if (webkit_exec_path && !webkit_exec_path->empty()) return *webkit_exec_path;
    return engine_library_folder / WEB_RUNTIME_PACKAGE_FOLDER;
}

}  // namespace pos::shell
