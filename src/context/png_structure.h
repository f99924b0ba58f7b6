#pragma once

#include <cstdint>
#include <span>

namespace pos::context {

// Whether the bytes are a PNG signature followed by whole chunks up to and ending with IEND. The
// image decoder accepts a file cut inside its pixel data and fills the missing rows with whatever
// it likes, so a cut file must be caught before it gets there.
bool is_complete_png(std::span<const std::uint8_t> bytes);

}  // namespace pos::context
