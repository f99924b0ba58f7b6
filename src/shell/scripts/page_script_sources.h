#pragma once

// The page scripts as compiled into the program, rendered for this platform (generated from the .js
// files of this folder by embed_scripts.cmake). Names of the form __RENDER_…__ in them are filled in
// by render_page_scripts.

#include <string_view>

namespace pos::shell::scripts {

std::string_view flag_js() noexcept;
std::string_view call_js() noexcept;
std::string_view labels_js() noexcept;
std::string_view main_js() noexcept;
// The plug-in scripts are bodies, each run in a function scope of its own.
std::string_view path_plugin_js() noexcept;
std::string_view event_plugin_js() noexcept;
std::string_view window_plugin_js() noexcept;
std::string_view relay_js() noexcept;

}  // namespace pos::shell::scripts
