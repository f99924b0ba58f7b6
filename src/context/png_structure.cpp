#include "context/png_structure.h"

#include <algorithm>
#include <array>

namespace pos::context {

bool is_complete_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < SIGNATURE.size() || !std::ranges::equal(bytes.first(SIGNATURE.size()), SIGNATURE))
        return false;
    std::size_t at = SIGNATURE.size();
    // Each chunk: 4-byte big-endian data length, 4-byte type, the data, 4-byte CRC.
    while (bytes.size() - at >= 12) {
        const std::uint64_t length = std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
                                     std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) return false;
        const bool is_end =
            std::ranges::equal(bytes.subspan(at + 4, 4), std::array<std::uint8_t, 4>{'I', 'E', 'N', 'D'});
        at += 12 + length;
        if (is_end) return true;  // anything after the end is not part of the image
    }
    return false;
}

}  // namespace pos::context
