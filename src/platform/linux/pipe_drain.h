#pragma once

#include <expected>
#include <string>

#include "platform/linux/unique_fd.h"

namespace pos::platform {

struct DrainedPipes {
    std::string first;
    std::string second;
};

// Reads two pipes at the same time until both have ended, so that a writer filling either one
// can never stall. When a read fails, that pipe is closed (its writer then gets EPIPE rather than
// blocking) and the other is still read to its end; the first such errno is returned. Both
// descriptors are closed on return.
std::expected<DrainedPipes, int> drain_pipes(UniqueFd first, UniqueFd second);

}  // namespace pos::platform
