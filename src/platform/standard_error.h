#pragma once

#include <string_view>

namespace pos::platform {

// Writes `text` whole to standard error. A standard error that is closed, not connected, or whose
// reader has gone counts as written: the write reports nothing and never ends the process (the
// broken-pipe signal it would raise is taken back). Safe to call from any thread.
void write_standard_error(std::string_view text) noexcept;

// Opens the null device on each of standard input, output and error that the starting process left
// closed, so that no file the program opens later takes over one of their numbers and receives what
// is meant for standard error.
void open_missing_standard_streams() noexcept;

}  // namespace pos::platform
