#pragma once

#include <string_view>

#include "commands/command_error.h"
#include "platform/os_error.h"

namespace pos::commands {

// The failure messages of printing over TCP once the arguments have passed their checks. Each
// quotes the printer's address text and writes the error in its OS error form.
CommandError format_resolve_error(std::string_view address_text, platform::OsError error);
CommandError format_no_address_error(std::string_view address_text);
CommandError format_connect_error(std::string_view address_text, platform::OsError error);
CommandError format_socket_setup_error(platform::OsError error);
CommandError format_send_error(std::string_view address_text, platform::OsError error);

}  // namespace pos::commands
