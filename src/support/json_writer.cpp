#include "support/json_writer.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace pos::support {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void write_unicode_escape(std::string& out, std::uint32_t code_unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(code_unit >> shift) & 0xF];
}

bool is_plain_ascii(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        // Runs of ordinary ASCII go out in one piece: they are nearly all of any real text.
        std::size_t run = i;
        while (run < length && is_plain_ascii(bytes[run])) ++run;
        out.append(text.data() + i, run - i);
        if (run == length) break;
        i = run;

        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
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
                if (c < 0) {
                    out += "\uFFFD";
                } else if (c < 0x20) {
                    write_unicode_escape(out, static_cast<std::uint32_t>(c));
                } else {
                    out.append(text.data() + start, i - start);
                }
        }
    }
    out += '"';
}

void write_json_string_array(std::string& out, std::span<const std::string> items) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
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
