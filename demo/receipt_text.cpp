#include "receipt_text.h"

#include <fmt/format.h>

#include <cstddef>

namespace pos::demo {
namespace {

constexpr std::uint8_t ESC = 0x1b;
constexpr std::uint8_t GS = 0x1d;

// How many bytes a control sequence starting at `at` takes, so that its argument bytes are not
// mistaken for text. Unknown sequences count as their two leading bytes.
std::size_t sequence_length(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) return bytes.size() - at;
    const std::uint8_t lead = bytes[at];
    const std::uint8_t code = bytes[at + 1];
    if (lead == ESC) {
        switch (code) {
            case '@': return 2;                                             // initialise
            case '!': case 'E': case 'a': case 'd': case '-': case 'M': return 3;  // one argument
            default: return 2;
        }
    }
    // GS V m [n]: cut, with a feed amount for the forms 65 and 66.
    if (code == 'V') {
        const bool with_feed = at + 2 < bytes.size() && (bytes[at + 2] == 65 || bytes[at + 2] == 66);
        return std::min<std::size_t>(with_feed ? 4 : 3, bytes.size() - at);
    }
    if (code == '!') return std::min<std::size_t>(3, bytes.size() - at);
    return 2;
}

}  // namespace

std::string render_receipt_text(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint8_t byte = bytes[at];
        if (byte == ESC || byte == GS) {
            if (byte == GS && at + 1 < bytes.size() && bytes[at + 1] == 'V') text += "\n- - - - - - cut - - - - - -\n";
            at += sequence_length(bytes, at);
            continue;
        }
        if (byte == '\n' || byte == '\t' || byte >= 0x20) text += static_cast<char>(byte);
        ++at;
    }
    return text;
}

std::string hex_dump(std::span<const std::uint8_t> bytes) {
    std::string dump;
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        dump += fmt::format("{:08x} ", line);
        for (std::size_t i = line; i < line + 16 && i < bytes.size(); ++i) dump += fmt::format(" {:02x}", bytes[i]);
        dump += '\n';
    }
    return dump;
}

}  // namespace pos::demo
