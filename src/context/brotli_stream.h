#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pos::context {

// Size of the input and output buffers through which a stored stream is decoded.
inline constexpr std::size_t BROTLI_BUFFER_SIZE = 4096;

// Decodes one whole Brotli stream. Nothing when the stream is malformed or the bytes end before
// the stream does (no bytes at all included); what was decoded so far is released.
std::optional<std::vector<std::uint8_t>> decode_brotli_stream(std::span<const std::uint8_t> stored);

}  // namespace pos::context
