#include "commands/command_set.h"

#include "commands/list_printers.h"
#include "commands/print_raw.h"
#include "commands/print_tcp_raw.h"

namespace pos::commands {

const CommandSet& program_commands() {
    // Lambdas rather than function addresses: each command also has overloads over its system
    // layer, and the dispatcher wants the one that uses the real layer.
    static const CommandSet commands{
        [] { return list_printers(); },
        [](std::string printer_name, Payload payload) {
            return print_raw(std::move(printer_name), std::move(payload));
        },
        [](std::string host, std::uint16_t port, Payload payload) {
            return print_tcp_raw(std::move(host), port, std::move(payload));
        },
    };
    return commands;
}

}  // namespace pos::commands
