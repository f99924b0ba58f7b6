#pragma once

// Files compiled into the program by the build (the generated sources define these).

#include <cstdint>
#include <span>

#include "context/embedded_asset_table.h"

namespace pos::context::generated {

// Every file of the frontend directory, sorted by path, each stored Brotli-compressed.
std::span<const AssetEntry> built_in_asset_entries();

// The application icon group: an icon file whose images are PNGs.
std::span<const std::uint8_t> built_in_icon_group();

}  // namespace pos::context::generated
