/*
 * Builds print payloads up to the size limit and checks a payload's size before printing.
 */
#include "commands/payload.h"

#include <fmt/format.h>

#include <algorithm>

namespace pos::commands {

PayloadBuilder::PayloadBuilder(std::size_t reserve) { bytes_.reserve(std::min(reserve, MAX_PRINT_PAYLOAD)); }

Payload PayloadBuilder::finish() && {
    // When bytes beyond the limit were counted, only the total size is kept, so check_payload can
    // still report the full size.
    if (beyond_limit_ != 0) return Payload::counted_only(bytes_.size() + beyond_limit_);
    return Payload(std::move(bytes_));
}

std::optional<CommandError> check_payload(const Payload& payload) {
    if (payload.empty()) return CommandError{"Nothing to print (empty payload)."};
    if (payload.size() > MAX_PRINT_PAYLOAD) {
        return CommandError{
            fmt::format("Print payload too large ({} bytes, max {}).", payload.size(), MAX_PRINT_PAYLOAD)};
    }
    return std::nullopt;
}

}  // namespace pos::commands
