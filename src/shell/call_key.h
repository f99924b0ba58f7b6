#pragma once

#include <string>

namespace pos::shell {

// The per-run call key of the script bridge: 16 bytes of the system's random generator written in
// Z85, 20 characters. Made once when the application builder is created.
std::string make_call_key();

}  // namespace pos::shell
