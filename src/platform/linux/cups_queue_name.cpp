/*
 * Checks whether a printer name can be a CUPS queue name and turns an accepted name into its
 * server resource. `is_queue_name` applies the length, dot-name and refused-byte rules first, then
 * requires well-formed UTF-8. `queue_resource` percent-encodes every byte outside the unreserved
 * set. The spooler calls it only after `is_queue_name` accepts the name.
 */
#include "platform/linux/cups_queue_name.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace pos::platform::cups {
namespace {

// The longest queue name the scheduler accepts is 127 bytes.
constexpr std::size_t kMaxQueueName = 127;

bool is_well_formed_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // `U8_NEXT` steps `i` over one code point and sets `c` negative for an ill-formed or
        // truncated sequence.
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

bool is_refused_byte(unsigned char byte) {
    // This covers the control bytes, the space and DEL. Bytes of 0x80 and above pass here and are
    // left to the UTF-8 check.
    if (byte <= 0x20 || byte == 0x7F) return true;
    switch (byte) {
        case '/':
        case '\\':
        case '?':
        case '\'':
        case '"':
        case '#':
            return true;
        default:
            return false;
    }
}

bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

bool is_queue_name(std::string_view name) {
    // The limit counts bytes, not characters.
    if (name.empty() || name.size() > kMaxQueueName) return false;
    if (name == "." || name == "..") return false;
    for (const char c : name) {
        if (is_refused_byte(static_cast<unsigned char>(c))) return false;
    }
    return is_well_formed_utf8(name);
}

std::string queue_resource(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string resource = "/printers/";
    // Reserves room for the worst case, where every byte becomes three characters.
    resource.reserve(resource.size() + 3 * name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            resource.push_back(c);
        } else {
            resource.push_back('%');
            // "é" (0xC3 0xA9) becomes "%C3%A9", and '%' becomes "%25".
            resource.push_back(kHex[byte >> 4]);
            resource.push_back(kHex[byte & 0x0F]);
        }
    }
    return resource;
}

}  // namespace pos::platform::cups
