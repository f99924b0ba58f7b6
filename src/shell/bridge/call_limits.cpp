/*
 * Builds the two refusal texts for calls over the size limit; both quote MAX_CALL_BYTES, so the 32
 * MiB limit reads as 33554432 bytes.
 */
#include "shell/bridge/call_limits.h"

#include <fmt/format.h>

namespace pos::shell::bridge {

std::string body_too_large_text() {
    return fmt::format("payload is larger than the limit of {} bytes", MAX_CALL_BYTES);
}

std::string message_too_large_text() {
    return fmt::format("message is larger than the limit of {} bytes", MAX_CALL_BYTES);
}

}  // namespace pos::shell::bridge
