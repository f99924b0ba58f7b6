/*
 * Builds the command errors for failures of TCP printing, each a fixed lead-in with the printer's
 * address text and, where an OS error is given, its text from os_error_text after a colon.
 */
#include "commands/tcp_print_messages.h"

#include <fmt/format.h>

#include "commands/system_error_text.h"

namespace pos::commands {

CommandError format_resolve_error(std::string_view address_text, platform::OsError error) {
    return {fmt::format("Could not resolve {}: {}", address_text, os_error_text(error))};
}

// Carries no OS error text, so the message ends right after the address.
CommandError format_no_address_error(std::string_view address_text) {
    return {fmt::format("Could not resolve {}", address_text)};
}

CommandError format_connect_error(std::string_view address_text, platform::OsError error) {
    return {fmt::format("Could not connect to {}: {}", address_text, os_error_text(error))};
}

CommandError format_socket_setup_error(platform::OsError error) {
    return {fmt::format("Socket setup failed: {}", os_error_text(error))};
}

CommandError format_send_error(std::string_view address_text, platform::OsError error) {
    return {fmt::format("Failed to send print data to {}: {}", address_text, os_error_text(error))};
}

}  // namespace pos::commands
