/*
 * Writes JSON values as short descriptions for argument errors; strings are quoted and walked code
 * point by code point, escaping whatever would not show plainly.
 */
#include "commands/value_description.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "support/code_points.h"

namespace pos::commands {
namespace {

bool is_printable(UChar32 c) {
    // U+0020 is itself a space separator, so it is let through here before the category test.
    if (c == 0x20) return true;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR: return false;
        default: return true;
    }
}

bool needs_code_point_escape(UChar32 c) {
    // A grapheme-extending mark, such as a combining accent, is escaped as well, so it cannot join
    // the character before it.
    return !is_printable(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

}  // namespace

std::string describe_boolean(bool value) { return fmt::format("boolean `{}`", value); }

std::string describe_integer(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_floating_point(double value) {
    auto text = fmt::format("{}", value);
    const bool looks_integral =
        std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
    // Only digits and minus mean fmt wrote a whole number, so 3.0 gives "3" and then "3.0"; a text
    // with a point, an exponent or letters stays as it is.
    if (looks_integral) text += ".0";
    return fmt::format("floating point `{}`", text);
}

std::string describe_string(std::string_view text) {
    std::string out = "string \"";
    out.reserve(out.size() + text.size() + 1);
    support::for_each_code_point(text, [&out](UChar32 c, std::string_view written) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (needs_code_point_escape(c)) {
                    fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                } else {
                    out += written;
                }
        }
    });
    out += '"';
    return out;
}

}  // namespace pos::commands
