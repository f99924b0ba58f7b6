#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/window_settings.h"

namespace pos::context {

// The configuration proper. Everything not listed here keeps its default: no content-security
// policy, no other packaging or build settings.
struct AppConfig {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;  // also names the per-user web-view data folder
    std::vector<WindowSettings> windows;
    std::filesystem::path frontend_dir;  // the folder whose files became the embedded assets
    std::vector<std::string> bundle_icons;
    std::map<std::string, std::string> plugin_settings;  // plug-in name -> its settings as JSON text
};

}  // namespace pos::context
