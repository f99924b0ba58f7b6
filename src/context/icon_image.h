#pragma once

#include <cstdint>
#include <vector>

namespace pos::context {

// An image in memory: 4 bytes a pixel (red, green, blue, alpha), rows from top to bottom.
struct IconImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace pos::context
