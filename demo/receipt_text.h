#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pos::demo {

// What a receipt printer would put on paper for an ESC/POS byte stream, as plain text: the
// printable text and line feeds, with the printer's control sequences left out and a cut shown as
// a dashed line.
std::string render_receipt_text(std::span<const std::uint8_t> bytes);

// The bytes as a hex dump, 16 a line, with offsets.
std::string hex_dump(std::span<const std::uint8_t> bytes);

}  // namespace pos::demo
