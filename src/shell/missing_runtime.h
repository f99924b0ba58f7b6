#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pos::shell {

// The web engine that renders the pages, and where a user gets it.
inline constexpr std::string_view WEB_RUNTIME_NAME = "WebKitGTK";
inline constexpr std::string_view WEB_RUNTIME_INSTALL_PAGE = "https://webkitgtk.org/";

// The error with which making the web view fails when the engine is not there.
inline constexpr std::string_view RUNTIME_MISSING_ERROR =
    "Could not find the webview runtime, make sure it is installed";

// The engine's helper program whose presence means the engine can render pages, and the folder
// under the engine library's own folder where the engine's package installs it.
inline constexpr std::string_view WEB_PROCESS_PROGRAM = "WebKitWebProcess";
inline constexpr std::string_view WEB_RUNTIME_PACKAGE_FOLDER = "webkit2gtk-4.1";

// The content of the missing-runtime dialog in the dialog's markup: lines separated by one line
// feed, ending with one; the install page is a link whose target and text are both its address.
std::string missing_runtime_text();

// Where the engine's helper programs are looked for: the folder that WEBKIT_EXEC_PATH names when it
// is set and not empty, else the package folder beside the engine library.
std::filesystem::path web_runtime_folder(const std::optional<std::string>& webkit_exec_path,
                                         const std::filesystem::path& engine_library_folder);

}  // namespace pos::shell
