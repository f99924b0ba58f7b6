#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "sandbox/stand_in_page.h"

namespace pos::e2e {

// Takes a screenshot of one window into a PNG file with ImageMagick's `import -window`, as a user's
// screen capture would see it. Throws when import fails.
void take_screenshot(const std::string& display, Window window, const std::filesystem::path& png);

struct PixelCount {
    std::size_t matching = 0;
    std::size_t total = 0;
};

// Counts the pixels of a PNG within `tolerance` (per channel) of a colour (gdk-pixbuf reads it).
PixelCount count_pixels(const std::filesystem::path& png, sandbox::Rgb colour, int tolerance = 8);

}  // namespace pos::e2e

namespace pos::e2e {

// Takes screenshots of the window until at least `fraction` of its pixels show `colour` or the
// timeout passes (a page paints some time after its load event); returns the last count. The last
// screenshot stays at `png`.
PixelCount wait_for_colour(const std::string& display, Window window, sandbox::Rgb colour, double fraction,
                           const std::filesystem::path& png, std::chrono::milliseconds timeout);

// The same, until at most `fraction` of its pixels show the colour.
PixelCount wait_for_colour_gone(const std::string& display, Window window, sandbox::Rgb colour,
                                double fraction, const std::filesystem::path& png,
                                std::chrono::milliseconds timeout);

}  // namespace pos::e2e
