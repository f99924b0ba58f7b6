/*
 * Turns OS and Windows error codes into message text: the system's own text for the code, stripped
 * of trailing whitespace, followed by the code in parentheses, or a fallback when the system has
 * no text.
 */
#include "commands/system_error_text.h"

#include <fmt/format.h>
#include <string_view>

#include "platform/system_text.h"

namespace pos::commands {
namespace {

// Cuts every trailing character found in trailing, so "Access denied.\r\n" becomes "Access
// denied."; a text made only of such characters becomes empty.
std::string_view trim_end(std::string_view text, std::string_view trailing) {
    const auto last = text.find_last_not_of(trailing);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string format_code_text(std::int32_t code,
                             const std::expected<std::string, std::int32_t>& looked_up) {
    if (!looked_up) {
        return fmt::format("OS Error {} (FormatMessageW() returned error {})", code, looked_up.error());
    }
    // Vertical tab (U+000B) is deliberately kept: only tab, LF, FF, CR and blank go.
    return fmt::format("{} (os error {})", trim_end(*looked_up, "\t\n\f\r "), code);
}

}  // namespace

std::uint32_t hresult_from_win32(std::uint32_t error) {
    // Zero and any value whose top bit is set (negative as a signed 32-bit value) pass through
    // unchanged; any other value keeps its low 16 bits under the 0x8007 prefix, so 5 becomes
    // 0x80070005.
    if (static_cast<std::int32_t>(error) <= 0) return error;
    return (error & 0xFFFFu) | 0x80070000u;
}

std::string windows_error_text(std::uint32_t hresult) {
    const std::string code = fmt::format("0x{:08X}", hresult);
    const auto text = platform::windows_system_text(hresult);
    const std::string_view trimmed = text ? trim_end(*text, "\t\n\v\f\r ") : std::string_view{};
    if (trimmed.empty()) return code;
    return fmt::format("{} ({})", trimmed, code);
}

std::string os_error_text(const platform::OsError& error) {
    using platform::OsError;
    if (const auto* fixed = std::get_if<OsError::Fixed>(&error.value)) return fixed->text;
    if (const auto* resolver = std::get_if<OsError::ResolverCode>(&error.value)) {
        return format_code_text(resolver->value, platform::resolver_system_text(resolver->value));
    }
    const auto code = std::get<OsError::Code>(error.value).value;
    return format_code_text(code, platform::os_system_text(code));
}

}  // namespace pos::commands
