#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "commands/payload.h"

namespace pos::commands {

// What an element that is not written plainly turns out to be: a byte, or why it is not one.
using ElementReading = std::expected<std::uint8_t, std::string>;
using ReadOtherElement = std::function<ElementReading(std::size_t at)>;

// Reads a JSON array of bytes (the `data` argument) straight from its text, one element after the
// other, so that nothing but the bytes themselves is held however long the array is.
//
// `text` starts at the "[" and may run on past the "]". An element written plainly (an integer 0
// to 255 without sign, fraction, exponent or leading zero: the shape of every real payload) is
// read here at the speed of a plain scan. Any other element is handed to `read_other` with its
// position in `text`, and the first that is no byte ends the reading with its reason. Text that
// breaks off or whose punctuation is wrong ends it with `malformed`.
//
// Past MAX_PRINT_PAYLOAD elements the bytes are only counted (and still checked one by one).
// `reserve` bytes are claimed ahead.
std::expected<Payload, std::string> read_byte_array(std::string_view text, std::size_t reserve,
                                                    const ReadOtherElement& read_other,
                                                    std::string_view malformed);

}  // namespace pos::commands
