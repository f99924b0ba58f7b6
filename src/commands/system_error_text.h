#pragma once

#include <cstdint>
#include <string>

#include "platform/os_error.h"

namespace pos::commands {

// HRESULT_FROM_WIN32: a positive Win32 error becomes 0x8007xxxx; 0 and negative values stay.
std::uint32_t hresult_from_win32(std::uint32_t error);

// "<system text> (0xXXXXXXXX)", or the written code alone when the system has no text.
std::string windows_error_text(std::uint32_t hresult);

// A fixed text unchanged; for a code "<system text> (os error N)", or the "OS Error" fallback when
// the system has no text for it.
std::string os_error_text(const platform::OsError& error);

}  // namespace pos::commands
