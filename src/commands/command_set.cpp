#include "commands/command_set.h"

#include "commands/list_printers.h"
#include "commands/print_raw.h"
#include "commands/print_tcp_raw.h"

namespace pos::commands {

const CommandSet& program_commands() {
    static const CommandSet commands{&list_printers, &print_raw, &print_tcp_raw};
    return commands;
}

}  // namespace pos::commands
