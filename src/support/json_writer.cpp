/*
 * Serialises strings and string arrays as JSON string literals. It walks the input one code point
 * at a time and appends either an escape or that code point's own bytes. The variants that return
 * a string only wrap the appending ones around a fresh string.
 */
#include "support/json_writer.h"

#include <cstdint>

#include "support/code_points.h"

namespace pos::support {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void write_unicode_escape(std::string& out, std::uint32_t code_unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(code_unit >> shift) & 0xF];
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
    // Reserves room for the two quotes and the unescaped text; escapes may still grow the string
    // past this.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for_each_code_point(text, [&out](UChar32 c, std::string_view written) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0x2028:
            case 0x2029: write_unicode_escape(out, static_cast<std::uint32_t>(c)); break;
            default:
                if (c < 0x20) {
                    write_unicode_escape(out, static_cast<std::uint32_t>(c));
                } else {
                    out += written;
                }
        }
    });
    out += '"';
}

void write_json_string_array(std::string& out, std::span<const std::string> items) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        // A comma goes before every item but the first, so an empty span yields "[]".
        if (!first) out += ',';
        first = false;
        write_json_string(out, item);
    }
    out += ']';
}

std::string json_string(std::string_view text) {
    std::string out;
    write_json_string(out, text);
    return out;
}

std::string json_string_array(std::span<const std::string> items) {
    std::string out;
    write_json_string_array(out, items);
    return out;
}

}  // namespace pos::support
