#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "commands/payload.h"

namespace pos::commands {

// Reads the shape every real payload has straight from the JSON text: "[", then integers 0 to 255
// written plainly (no sign, fraction, exponent or leading zero) and separated by commas, then "]",
// with JSON white space anywhere between. This runs at the speed of a plain scan, where stepping
// through a JSON reader's values one element at a time would not.
//
// `text` starts at the "[" and may run on past the "]". Anything else gives nothing, and the general
// reader then takes the array over, to accept the unusual forms or to name what is wrong. Nothing
// outside that shape is ever accepted here, so a text the JSON check has not seen cannot slip bytes
// through.
std::optional<Payload> scan_plain_byte_array(std::string_view text, std::size_t reserve);

}  // namespace pos::commands
