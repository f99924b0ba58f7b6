#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/access_authority.h"
#include "context/app_config.h"
#include "context/assets.h"
#include "context/icon_image.h"
#include "context/product_info.h"

namespace pos::context {

// Everything the program is configured with, built once on the context thread, then moved (never
// copied) to the shell, which only reads it for the rest of the process.
struct AppContext {
    AppConfig config;
    ProductInfo product_info;
    std::optional<IconImage> default_window_icon;
    std::unique_ptr<const Assets> assets;
    AccessAuthority authority;
    // Two further members of the shell's context record that this program never fills: an icon
    // image in a platform's own file format, and scripts that plug-ins add to every page.
    std::optional<std::vector<std::uint8_t>> platform_icon;
    std::optional<std::vector<std::string>> plugin_page_scripts;
};

// Builds the context from the asset table that start-up filled and the built-in values. Throws
// FatalStartupError when a built-in value does not parse; nothing of the build survives then.
AppContext build_generated_context(EmbeddedAssetTable table);

}  // namespace pos::context
