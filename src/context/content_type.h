#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pos::context {

// The content type for serving these bytes under this asset name: ".svg" by its extension, else
// by the bytes' leading magic numbers, else by the name's extension ("text/html" when unknown).
std::string detect_content_type(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace pos::context
