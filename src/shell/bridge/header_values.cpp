/*
 * Small readers for request header values: a lookup by name that ignores ASCII case, a check that
 * a value is printable ASCII, and a strict unsigned decimal parse.
 */
#include "shell/bridge/header_values.h"

#include <algorithm>
#include <charconv>

#include "support/ascii_case.h"

namespace pos::shell::bridge {

std::optional<std::string_view> find_header(const context::HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        // The first match wins, so the later values of a repeated header are never seen.
        if (support::equals_ignoring_ascii_case(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

bool is_header_text(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes other than tab are refused, as are DEL and every byte from 0x80 up, so
        // UTF-8 text fails.
        return byte == '\t' || (byte >= 0x20 && byte < 0x7F);
    });
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // from_chars takes no sign, blank or prefix for an unsigned type: digits only, up to the end.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "+" alone, "++1", "1 " and 4294967296 all give nothing.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace pos::shell::bridge
