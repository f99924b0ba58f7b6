#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "context/asset_request.h"

namespace pos::shell::bridge {

// The value of the first header of this name (names compare without regard to ASCII case).
std::optional<std::string_view> find_header(const context::HttpHeaders& headers, std::string_view name);

// Whether a header value can be read as text: visible ASCII, space or tab only.
bool is_header_text(std::string_view value);

// A decimal number from 0 to 4294967295: digits only, after at most one leading plus sign.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

}  // namespace pos::shell::bridge
