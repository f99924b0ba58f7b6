#include "platform/system_text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <utility>

namespace pos::platform {

std::expected<std::string, std::int32_t> os_system_text(std::int32_t code) {
    // strerrordesc_np, unlike strerror, answers nothing for a code that has no text of its own,
    // and it never depends on the thread's locale state.
    if (const char* text = strerrordesc_np(code)) return std::string(text);
    return std::unexpected(EINVAL);
}

std::expected<std::string, std::int32_t> resolver_system_text(std::int32_t code) {
    if (code == EAI_SYSTEM) return os_system_text(errno);
    const char* text = gai_strerror(code);
    if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return std::unexpected(EINVAL);
    return std::string(text);
}

namespace {

// The standard English system texts of the Win32 errors that the spooler layer reports. The
// spooler itself has no such texts on this platform, so they are kept here, worded as Windows
// words them.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 13> kWin32Texts{{
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {87, "The parameter is incorrect."},
    {1460, "This operation returned because the timeout period expired."},
    {1722, "The RPC server is unavailable."},
    {1801, "The printer name is invalid."},
    {1804, "The specified datatype is invalid."},
    {1905, "The printer has been deleted."},
    {1906, "The state of the printer is invalid."},
}};

}  // namespace

std::optional<std::string> windows_system_text(std::uint32_t hresult) {
    // Win32 errors reach us in their HRESULT form (0x8007xxxx); 0 is the code of success.
    std::uint32_t win32;
    if (hresult == 0) {
        win32 = 0;
    } else if ((hresult & 0xFFFF0000u) == 0x80070000u) {
        win32 = hresult & 0xFFFFu;
    } else {
        return std::nullopt;
    }
    for (const auto& [code, text] : kWin32Texts) {
        if (code == win32) return std::string(text);
    }
    return std::nullopt;
}

}  // namespace pos::platform
