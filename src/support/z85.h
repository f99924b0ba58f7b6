#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pos::support {

// Z85, the ZeroMQ text form of binary data: every 4 bytes (read as one big-endian number) become 5
// characters of an 85-character alphabet that needs no quoting in JSON, scripts or HTTP headers.

// The text of `bytes`; nothing when their count is not a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// The bytes of `text`; nothing when its length is not a multiple of 5, a character lies outside the
// alphabet, or a group of 5 stands for more than 4 bytes hold.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// True when `c` is one of the 85 characters of the alphabet.
bool is_z85_character(char c);

}  // namespace pos::support
