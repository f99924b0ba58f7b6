#pragma once

#include <filesystem>

namespace pos::shell::gtk {

// The folder that holds the web engine's library, as the dynamic loader found it; empty when the
// loader cannot say.
std::filesystem::path engine_library_folder();

// Whether the web engine's web process program is where the engine looks for it (the folder that
// WEBKIT_EXEC_PATH names, else the engine package's own folder): the analogue of asking for an
// installed runtime.
bool web_runtime_found();

}  // namespace pos::shell::gtk
