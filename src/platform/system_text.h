#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace pos::platform {

// The system's own wording of an OS error code (socket and process failures), or, when the system
// has no text for it, the error code of the failed lookup itself.
std::expected<std::string, std::int32_t> os_system_text(std::int32_t code);

// The system's wording of a name-resolution failure code, or the lookup's own error code.
std::expected<std::string, std::int32_t> resolver_system_text(std::int32_t code);

// The system's wording of an HRESULT as the print spooler layer reports it; nothing when the
// system has no text for the code. The text may end in white space, as the system's texts do.
std::optional<std::string> windows_system_text(std::uint32_t hresult);

}  // namespace pos::platform
