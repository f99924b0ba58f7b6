#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "context/icon_image.h"

namespace pos::context {

// The icon size used when the system's icon metric is below 1.
inline constexpr int DEFAULT_ICON_FALLBACK_SIZE = 32;

// What the default window icon is made from: an icon file whose images are PNGs, and the
// system's icon metric.
struct IconSource {
    std::span<const std::uint8_t> icon_group;
    int metric = 0;
};

// The icon compiled into the program and the platform's icon metric.
IconSource built_in_icon_source();

// Decodes the best image of the icon group to RGBA, scaled to the metric in both directions (the
// fallback size for a metric below 1). An image without an alpha channel comes out opaque. Needs
// no display, so it may run on any thread.
std::expected<IconImage, std::string> decode_app_icon(const IconSource& source);

// The default window icon: absent when the icon cannot be loaded, which is not an error worth
// stopping for (no logger is installed, so the reason goes nowhere).
std::optional<IconImage> load_app_icon(const IconSource& source);
std::optional<IconImage> load_app_icon();

}  // namespace pos::context
