#pragma once

#include <cstdint>
#include <expected>
#include <span>

namespace pos::platform {

// Fills `bytes` from the system's cryptographically secure random generator. Fails only with the
// system error code of a generator that cannot be read at all.
std::expected<void, std::int32_t> fill_random(std::span<std::uint8_t> bytes);

}  // namespace pos::platform
