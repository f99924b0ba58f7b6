#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pos::context {

// One image of an icon file as its directory describes it; `data` lies inside the file.
struct IconGroupImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bit_count = 0;
    std::span<const std::uint8_t> data;
};

// The images of an icon (.ico) file, in directory order. An error when the file is not an icon
// file, holds no image or points outside itself.
std::expected<std::vector<IconGroupImage>, std::string> read_icon_group(std::span<const std::uint8_t> file);

// The image to scale to `size` pixels: the smallest at least that large, else the largest; more
// colour bits win a tie. `images` must not be empty.
const IconGroupImage& best_icon_image(std::span<const IconGroupImage> images, std::uint32_t size);

}  // namespace pos::context
