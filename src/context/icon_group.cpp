/*
 * Parses the directory of an icon (.ico) file into descriptors whose `data` spans point into the
 * file's own bytes, then picks one image to scale to a wanted size. `read_icon_group` checks the
 * 6-byte header and each 16-byte directory entry and refuses any image lying outside the file.
 * `best_icon_image` ranks those descriptors with `closer`. The file must outlive the images it
 * returns.
 */
#include "context/icon_group.h"

#include <fmt/format.h>

namespace pos::context {
namespace {

constexpr std::size_t HEADER_SIZE = 6;
constexpr std::size_t ENTRY_SIZE = 16;

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Little-endian: the bytes 0x01 0x02 give 0x0201.
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read_u16(bytes, at)) |
           static_cast<std::uint32_t>(read_u16(bytes, at + 2)) << 16;
}

// The directory writes 256 pixels as 0.
std::uint32_t side(std::uint8_t stored) { return stored == 0 ? 256 : stored; }

// Whether `a` is the better pick than `b` among images on the same side of the wanted size.
bool closer(const IconGroupImage& a, const IconGroupImage& b, bool want_smaller) {
    // Equal widths fall through to colour depth, so a 32-bit image beats an 8-bit one of the same
    // width.
    if (a.width != b.width) return want_smaller ? a.width < b.width : a.width > b.width;
    return a.bit_count > b.bit_count;
}

}  // namespace

std::expected<std::vector<IconGroupImage>, std::string> read_icon_group(std::span<const std::uint8_t> file) {
    // The first field must be 0 and the type 1, the type of an icon file.
    if (file.size() < HEADER_SIZE || read_u16(file, 0) != 0 || read_u16(file, 2) != 1) {
        return std::unexpected(std::string("not an icon file"));
    }
    const std::size_t count = read_u16(file, 4);
    if (count == 0) return std::unexpected(std::string("the icon file holds no image"));
    // The whole directory must be present: 3 images need at least 6 + 3 * 16 = 54 bytes.
    if (file.size() < HEADER_SIZE + count * ENTRY_SIZE) {
        return std::unexpected(std::string("the icon directory is cut short"));
    }
    std::vector<IconGroupImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = HEADER_SIZE + i * ENTRY_SIZE;
        // Both fields are read into 64 bits, so `offset + size` cannot wrap: offset 0xFFFFFFF0
        // with size 0x20 exceeds the file size instead of becoming 0x10.
        const std::uint64_t size = read_u32(file, entry + 8);
        const std::uint64_t offset = read_u32(file, entry + 12);
        if (size == 0 || offset + size > file.size()) {
            return std::unexpected(fmt::format("icon image {} lies outside the file", i + 1));
        }
        // Width and height are entry bytes 0 and 1, the colour depth is bytes 6 and 7.
        images.push_back(IconGroupImage{.width = side(file[entry]),
                                        .height = side(file[entry + 1]),
                                        .bit_count = read_u16(file, entry + 6),
                                        .data = file.subspan(offset, size)});
    }
    return images;
}

const IconGroupImage& best_icon_image(std::span<const IconGroupImage> images, std::uint32_t size) {
    const IconGroupImage* best_larger = nullptr;
    const IconGroupImage* largest = nullptr;
    for (const IconGroupImage& image : images) {
        if (image.width >= size && image.height >= size &&
            (!best_larger || closer(image, *best_larger, true))) {
            best_larger = &image;
        }
        // The largest image is tracked on every pass, so it is ready when no image reaches `size`.
        if (!largest || closer(image, *largest, false)) largest = &image;
    }
    // With an empty `images`, both pointers stay null and this dereferences null.
    return best_larger ? *best_larger : *largest;
}

}  // namespace pos::context
