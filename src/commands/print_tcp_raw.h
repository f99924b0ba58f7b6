#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "commands/command_error.h"
#include "commands/payload.h"
#include "platform/net.h"

namespace pos::commands {

// The longest printer host, in UTF-8 bytes after trimming.
inline constexpr std::size_t MAX_HOST_LEN = 255;
// Bounds the connect and each blocked send.
inline constexpr std::chrono::nanoseconds PRINTER_IO_TIMEOUT{2'500'000'000};
// Between the last byte written and the close, so that the printer has taken the job in before
// the connection ends.
inline constexpr std::chrono::nanoseconds POST_SEND_PAUSE{150'000'000};

// Writes the payload unchanged to a network printer over a plain TCP connection.
CommandResult<void> print_tcp_raw(std::string host, std::uint16_t port, Payload payload);

// Stops the calling thread for the given time.
using PauseThread = std::function<void(std::chrono::nanoseconds)>;

// The same command over the given socket layer and pause.
CommandResult<void> print_tcp_raw(platform::Net& net, const PauseThread& pause, std::string host,
                                  std::uint16_t port, Payload payload);

}  // namespace pos::commands
