#include "commands/payload.h"

#include <fmt/format.h>

namespace pos::commands {

std::optional<CommandError> check_payload(const Payload& payload) {
    if (payload.empty()) return CommandError{"Nothing to print (empty payload)."};
    if (payload.size() > MAX_PRINT_PAYLOAD) {
        return CommandError{
            fmt::format("Print payload too large ({} bytes, max {}).", payload.size(), MAX_PRINT_PAYLOAD)};
    }
    return std::nullopt;
}

}  // namespace pos::commands
