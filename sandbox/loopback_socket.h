#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace pos::sandbox {

using platform::UniqueFd;

// A TCP socket bound to a loopback address ("127.0.0.1" or "::1") and an ephemeral port, not yet
// listening. While it stays unlistened, a connect to its port is refused, and no other socket can
// take the port meanwhile.
struct BoundSocket {
    UniqueFd fd;
    std::uint16_t port = 0;
};
BoundSocket bind_loopback(const std::string& address);

// A blocking client connection to a loopback address and port.
UniqueFd connect_loopback(const std::string& address, std::uint16_t port);

// Throws the current errno as a system_error naming `what`.
[[noreturn]] void throw_errno(const char* what);

}  // namespace pos::sandbox
