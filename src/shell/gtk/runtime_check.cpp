#include "shell/gtk/runtime_check.h"

#include <dlfcn.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/missing_runtime.h"

namespace pos::shell::gtk {

std::filesystem::path engine_library_folder() {
    // Any function of the engine library tells which file the loader mapped, and so the folder that
    // the engine's package shares with its helper programs' folder.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&webkit_get_major_version), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code error;
    auto library = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path(info.dli_fname).parent_path() : library.parent_path();
}

bool web_runtime_found() {
    std::optional<std::string> exec_path;
    if (const char* value = std::getenv("WEBKIT_EXEC_PATH")) exec_path = value;
    const auto program = web_runtime_folder(exec_path, engine_library_folder()) / WEB_PROCESS_PROGRAM;
    return ::access(program.c_str(), X_OK) == 0;
}

}  // namespace pos::shell::gtk
