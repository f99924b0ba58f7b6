#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pos::commands {

// The printer names in the listing program's standard output, one a line: decoded as UTF-8 (each
// ill-formed sequence becomes U+FFFD), split at line feeds (a carriage return before one goes
// too), trimmed of White_Space at both ends; blank lines are skipped. Order and duplicates stay.
std::vector<std::string> parse_printer_list(std::string_view standard_output);

}  // namespace pos::commands
