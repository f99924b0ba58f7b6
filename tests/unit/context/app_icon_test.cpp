/*
 * Checks how icon-group bytes become a square RGBA image. decode_app_icon picks a stored PNG
 * through best_icon_image, decodes it and scales it to the wanted metric; read_icon_group and
 * is_complete_png expose the layout and truncation checks underneath it. The GdkPixbuf helpers
 * build the input: encode_png turns raw pixels into a PNG, make_ico wraps PNGs in an icon
 * container, and decode_png reads a stored PNG back so unscaled output can be compared byte for
 * byte. Parameterised suites cover the built-in icon at many metrics, malformed inputs that must
 * fail with a message, PNG completeness and the size-picking rule.
 */
#include "context/app_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "context/icon_group.h"
#include "context/png_structure.h"

namespace pos::context {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Deleter for unique_ptr, so GObject handles such as the pixbuf and the loader are released with
// g_object_unref when they leave scope.
struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

// A PNG of the given pixels (3 or 4 bytes a pixel, rows top to bottom).
Bytes encode_png(const Bytes& pixels, int width, int height, bool alpha) {
    const int channels = alpha ? 4 : 3;
    const Pixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height));
    guchar* data = gdk_pixbuf_get_pixels(pixbuf.get());
    // Rows are copied one at a time because the pixbuf's rowstride can be wider than width *
    // channels; a single block copy would push every row after the first into the row padding.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    for (int row = 0; row < height; ++row) {
        std::copy_n(pixels.begin() + row * width * channels, width * channels, data + row * stride);
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr));
    // GdkPixbuf allocates the buffer and it must be released with g_free, so its bytes are copied
    // into the vector before it is freed.
    Bytes png(buffer, buffer + size);
    g_free(buffer);
    return png;
}

// An icon file holding these images, in this directory order.
struct IcoImage {
    int side;
    std::uint16_t bit_count;
    Bytes data;
};
Bytes make_ico(const std::vector<IcoImage>& images) {
    // Icon header: two zero bytes, type 1 stored little-endian, then the image count; only the
    // count's low byte is written, so callers pass fewer than 256 images.
    Bytes file = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    // Appends value as `bytes` little-endian bytes, lowest byte first.
    auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Image data follows the header and every 16-byte directory entry, so the first image starts
    // at 6 + 16·n (38 for two images), and each later offset adds the previous image's size.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const IcoImage& image : images) {
        // A side of 256 does not fit in one byte and is written as 0, which the icon format reads
        // as 256; sides are expected to lie in 1 to 256.
        const auto side = static_cast<std::uint8_t>(image.side == 256 ? 0 : image.side);
        // Width and height, then a zero colour count and a zero reserved byte.
        file.insert(file.end(), {side, side, 0, 0});
        // Planes is 1; bit_count is written as given, so a case can declare any depth whatever the
        // PNG really holds.
        put(1, 2);
        put(image.bit_count, 2);
        put(static_cast<std::uint32_t>(image.data.size()), 4);
        put(offset, 4);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    // Image data is appended in directory order, matching the offsets computed above.
    for (const IcoImage& image : images) file.insert(file.end(), image.data.begin(), image.data.end());
    return file;
}

// The RGBA pixels of one PNG with an alpha channel, at its own size.
Bytes decode_png(std::span<const std::uint8_t> png) {
    // The loader is told the data is PNG instead of sniffing it; write and then close must both
    // succeed before the pixbuf is complete.
    const std::unique_ptr<GdkPixbufLoader, Unref> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    EXPECT_TRUE(gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr));
    EXPECT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
    const GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    Bytes rgba;
    // Takes width * 4 bytes from each row, which relies on four channels as the helper's comment
    // requires, and skips rowstride padding so the result is tightly packed like IconImage::rgba.
    for (int row = 0; row < gdk_pixbuf_get_height(pixbuf); ++row) {
        const guchar* start = gdk_pixbuf_read_pixels(pixbuf) + row * stride;
        rgba.insert(rgba.end(), start, start + width * 4);
    }
    return rgba;
}

std::uint8_t alpha_at(const IconImage& image, std::uint32_t x, std::uint32_t y) {
    // Alpha is the fourth byte of a pixel in a row-major, tightly packed buffer: in a 2-wide
    // image, pixel (1, 1) is pixel 3 and its alpha is byte 3·4+3 = 15.
    return image.rgba[(y * image.width + x) * 4 + 3];
}

// A metric to ask for and the square side expected back.
struct MetricCase {
    int metric;
    std::uint32_t side;
};

// Lets gtest name a failing parameter by its metric instead of dumping raw bytes.
void PrintTo(const MetricCase& c, std::ostream* out) { *out << "metric " << c.metric; }

class BuiltInIconAtMetric : public ::testing::TestWithParam<MetricCase> {};

TEST_P(BuiltInIconAtMetric, IsDecodedToRgbaAtTheIconSize) {
    const auto icon =
        decode_app_icon({.icon_group = built_in_icon_source().icon_group, .metric = GetParam().metric});
    ASSERT_TRUE(icon.has_value()) << icon.error();
    EXPECT_EQ(icon->width, GetParam().side);
    EXPECT_EQ(icon->height, GetParam().side);
    // Asserted rather than expected, so the alpha reads below cannot index past a short buffer.
    ASSERT_EQ(icon->rgba.size(), std::size_t{GetParam().side} * GetParam().side * 4);
    // The product icon has rounded, transparent corners around an opaque middle.
    EXPECT_EQ(alpha_at(*icon, 0, 0), 0);
    EXPECT_EQ(alpha_at(*icon, icon->width / 2, icon->height / 2), 255);
}

// Metrics 0 and -7 expect 32, so a non-positive metric falls back to 32; 20 and 100 are not stored
// sides and 300 is above the largest stored side of 256, so those come out by scaling.
INSTANTIATE_TEST_SUITE_P(Metrics, BuiltInIconAtMetric,
                         ::testing::Values(MetricCase{0, 32}, MetricCase{-7, 32}, MetricCase{16, 16},
                                           MetricCase{20, 20}, MetricCase{32, 32}, MetricCase{48, 48},
                                           MetricCase{100, 100}, MetricCase{256, 256}, MetricCase{300, 300}));

// At a size the group holds, the image comes out exactly as stored, not rescaled from another.
TEST(AppIconTest, AtAStoredSizeIsThatImageUnscaled) {
    const auto group = read_icon_group(built_in_icon_source().icon_group);
    ASSERT_TRUE(group.has_value()) << group.error();
    // Each stored width is used as the metric, so best_icon_image picks that exact image and the
    // scaling step must leave its pixels unchanged.
    for (const IconGroupImage& stored : *group) {
        const auto icon = decode_app_icon(
            {.icon_group = built_in_icon_source().icon_group, .metric = static_cast<int>(stored.width)});
        ASSERT_TRUE(icon.has_value()) << icon.error();
        // Compared with the stored PNG decoded on its own; decode_png reads four bytes a pixel,
        // which the built-in images satisfy as 32-bit RGBA PNGs.
        EXPECT_EQ(icon->rgba, decode_png(stored.data)) << stored.width << " pixels";
    }
}

TEST(AppIconTest, BuiltInGroupHoldsSixRgbaPngsInIconGroupOrder) {
    const auto group = read_icon_group(built_in_icon_source().icon_group);
    ASSERT_TRUE(group.has_value()) << group.error();
    std::vector<std::uint32_t> sides;
    for (const IconGroupImage& image : *group) {
        sides.push_back(image.width);
        EXPECT_EQ(image.height, image.width);
        EXPECT_EQ(image.bit_count, 32);
        // Guard so the reads at index 1 and 25 stay inside the data.
        ASSERT_GE(image.data.size(), 26u);
        // 'P' is the second byte of the PNG signature.
        EXPECT_EQ(image.data[1], 'P');
        EXPECT_EQ(image.data[25], 6) << "colour type RGBA";
    }
    // Directory order, not sorted by size; the BestImage suite below reuses this order.
    EXPECT_EQ(sides, (std::vector<std::uint32_t>{32, 16, 24, 48, 64, 256}));
}

TEST(AppIconTest, LoadsTheBuiltInIconAtThePlatformMetric) {
    // With no arguments load_app_icon uses the built-in group and its own metric, which is
    // expected to give 32 pixels here.
    const auto icon = load_app_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
}

// Channel order and row order: red, green, blue, alpha; top row first.
TEST(AppIconTest, KeepsPixelOrderAndMakesAnImageWithoutAlphaOpaque) {
    // Two rows of two RGB pixels; the odd values of the last pixel make a channel swap or a row
    // flip visible in the comparison.
    const Bytes rgb = {255, 0, 0,   /**/ 0,  255, 0,  //
                       0,   0, 255, /**/ 10, 20,  30};
    // Declared as 24 bits with a PNG that has no alpha, and asked for at the stored side so
    // nothing is scaled.
    const Bytes ico = make_ico({{2, 24, encode_png(rgb, 2, 2, false)}});
    const auto icon = decode_app_icon({.icon_group = ico, .metric = 2});
    ASSERT_TRUE(icon.has_value()) << icon.error();
    // Every pixel gains alpha 255 and keeps its place and channel order.
    EXPECT_EQ(icon->rgba, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}));
}

TEST(AppIconTest, KeepsTheAlphaOfAnImageThatHasOne) {
    const Bytes rgba = {1, 2, 3, 0, /**/ 4, 5, 6, 128};
    const Bytes ico = make_ico({{2, 32, encode_png(rgba, 2, 1, true)}});
    // A 2×1 image asked for at 2 pixels comes out square.
    const auto icon = decode_app_icon({.icon_group = ico, .metric = 2});
    ASSERT_TRUE(icon.has_value()) << icon.error();
    EXPECT_EQ(icon->width, 2u);
    EXPECT_EQ(icon->height, 2u);
    // Only loose alpha checks, because stretching one row into two blends values: the transparent
    // left pixel stays 0 and the lower right pixel stays above 0.
    EXPECT_EQ(alpha_at(*icon, 0, 0), 0);
    EXPECT_GT(alpha_at(*icon, 1, 1), 0);
}

// Named icon-group bytes that decoding must reject.
struct BrokenCase {
    std::string name;
    Bytes icon_group;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenIcon : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenIcon, LeavesTheIconAbsent) {
    const IconSource source{.icon_group = GetParam().icon_group, .metric = 32};
    // Both entry points must fail for the same source: decode_app_icon with a non-empty message,
    // and load_app_icon.
    const auto decoded = decode_app_icon(source);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_FALSE(decoded.error().empty());
    EXPECT_FALSE(load_app_icon(source).has_value());
}

Bytes truncated(Bytes bytes, std::size_t drop) {
    // Drops the last `drop` bytes; drop must not exceed the size, since the unsigned subtraction
    // would wrap.
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// A 16×16 RGBA PNG whose pixel data does not compress away.
Bytes noise_png() {
    Bytes pixels(16 * 16 * 4);
    // A multiply-and-modulo sequence varies from byte to byte, so compression keeps most of the
    // 1024 pixel bytes and a cut at half the file lands inside the pixel data.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    return encode_png(pixels, 16, 16, true);
}

// NoImage has a valid header with count 0; DirectoryCutShort claims two images but holds only 8 of
// the first entry's 16 bytes; ImageOutsideTheFile loses the last byte its entry counts on;
// ImageNotAPng lacks a PNG signature; the last two are real PNGs cut at the end chunk or halfway.
INSTANTIATE_TEST_SUITE_P(
    Sources, BrokenIcon,
    ::testing::Values(BrokenCase{"Missing", {}},
                      BrokenCase{"NotAnIconFile", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
                      BrokenCase{"NoImage", {0, 0, 1, 0, 0, 0}},
                      BrokenCase{"DirectoryCutShort", {0, 0, 1, 0, 2, 0, 32, 32, 0, 0, 1, 0, 32, 0}},
                      BrokenCase{"ImageOutsideTheFile", truncated(make_ico({{32, 32, Bytes(100, 0x89)}}), 1)},
                      BrokenCase{"ImageNotAPng", make_ico({{32, 32, Bytes(64, 0x28)}})},
                      BrokenCase{"PngWithoutItsEnd", make_ico({{16, 32, truncated(noise_png(), 12)}})},
                      BrokenCase{"PngCutInItsPixels",
                                 make_ico({{16, 32, truncated(noise_png(), noise_png().size() / 2)}})}),
    [](const auto& info) { return info.param.name; });

// A byte string and whether is_complete_png must accept it.
struct PngCase {
    std::string name;
    Bytes bytes;
    bool complete;
};

void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

class PngStructure : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngStructure, IsCompleteOnlyWithEveryChunkUpToTheEnd) {
    EXPECT_EQ(is_complete_png(GetParam().bytes), GetParam().complete);
}

Bytes with_tail(Bytes bytes) {
    // Three extra bytes after the end chunk, which must not make the PNG incomplete.
    bytes.insert(bytes.end(), {0, 0, 0});
    return bytes;
}

Bytes with_chunk_length(Bytes bytes, std::uint8_t high_byte) {
    // Byte 8 is the most significant byte of the first chunk's big-endian length, just after the
    // 8-byte signature, so 0x7f makes that length at least 0x7f000000.
    bytes[8] = high_byte;  // the first chunk's length now runs past the end
    return bytes;
}

// Dropping 12 bytes removes exactly the end chunk (length, type and CRC, with no data); dropping 3
// cuts inside it; dropping 60 reaches back into earlier chunks; SignatureOnly keeps just the first
// 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, PngStructure,
    ::testing::Values(PngCase{"Whole", noise_png(), true},
                      PngCase{"WithBytesAfterTheEnd", with_tail(noise_png()), true},
                      PngCase{"Empty", {}, false},
                      PngCase{"SignatureOnly", truncated(noise_png(), noise_png().size() - 8), false},
                      PngCase{"WithoutTheEnd", truncated(noise_png(), 12), false},
                      PngCase{"CutInTheEndChunk", truncated(noise_png(), 3), false},
                      PngCase{"CutInThePixels", truncated(noise_png(), 60), false},
                      PngCase{"ChunkLongerThanTheFile", with_chunk_length(noise_png(), 0x7f), false},
                      PngCase{"NotAPng", Bytes(64, 'x'), false}),
    [](const auto& info) { return info.param.name; });

// A wanted size and the width best_icon_image must pick.
struct PickCase {
    std::uint32_t size;
    std::uint32_t picked;
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.size << " pixels"; }

class BestImage : public ::testing::TestWithParam<PickCase> {};

// The smallest image at least as large as wanted scales down best; failing that, the largest.
TEST_P(BestImage, IsPickedByTheWantedSize) {
    // The same sides and order as the built-in group, all 32-bit with no data, so only the size
    // rule decides.
    const std::vector<IconGroupImage> group = {{32, 32, 32, {}}, {16, 16, 32, {}}, {24, 24, 32, {}},
                                               {48, 48, 32, {}}, {64, 64, 32, {}}, {256, 256, 32, {}}};
    EXPECT_EQ(best_icon_image(group, GetParam().size).width, GetParam().picked);
}

// Traces: 1 picks 16, the smallest; 17 has no exact match and 24 is the smallest side not below
// it; 65 skips to 256; 1000 exceeds every side, so the largest, 256, is taken.
INSTANTIATE_TEST_SUITE_P(Sizes, BestImage,
                         ::testing::Values(PickCase{1, 16}, PickCase{16, 16}, PickCase{17, 24},
                                           PickCase{24, 24}, PickCase{25, 32}, PickCase{32, 32},
                                           PickCase{33, 48}, PickCase{64, 64}, PickCase{65, 256},
                                           PickCase{256, 256}, PickCase{1000, 256}));

TEST(BestImageTest, PrefersMoreColourBitsAtTheSameSize) {
    // Two images of one size with the 8-bit one first, so taking the first match would fail.
    const std::vector<IconGroupImage> low_first = {{32, 32, 8, {}}, {32, 32, 32, {}}};
    EXPECT_EQ(best_icon_image(low_first, 32).bit_count, 32);
    // At 64 neither image is large enough; the fallback to the largest side must still prefer the
    // 32-bit one.
    EXPECT_EQ(best_icon_image(low_first, 64).bit_count, 32);
}

}  // namespace
}  // namespace pos::context
