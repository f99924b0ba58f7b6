/*
 * Makes the default window icon by picking one image from the built-in icon group for the system
 * icon size. The image is decoded as PNG with gdk-pixbuf, scaled square to that size, given alpha,
 * and its rows copied into a packed RGBA buffer. GObject and GError handles are held by unique_ptr
 * deleters, so every exit path releases them. Any failure becomes a text error, which
 * load_app_icon drops.
 */
#include "context/app_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "context/embedded_data.h"
#include "context/icon_group.h"
#include "context/png_structure.h"
#include "platform/icon_metric.h"

namespace pos::context {
namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A loader is closed exactly once, also when writing to it failed.
class PngLoader {
public:
    // A null loader, when no PNG loader is available, is reported by decode rather than here.
    PngLoader() : loader_(gdk_pixbuf_loader_new_with_type("png", nullptr)) {}
    PngLoader(const PngLoader&) = delete;
    PngLoader& operator=(const PngLoader&) = delete;
    ~PngLoader() {
        // Closes only a loader that decode never reached, so a loader is never closed twice.
        if (loader_ && !closed_) gdk_pixbuf_loader_close(loader_.get(), nullptr);
    }

    std::expected<GObjectPtr<GdkPixbuf>, std::string> decode(std::span<const std::uint8_t> png) {
        if (!loader_) return std::unexpected(std::string("no PNG decoder is available"));
        GError* raw_error = nullptr;
        const bool written = gdk_pixbuf_loader_write(loader_.get(), png.data(), png.size(), &raw_error);
        // Marked before closing, so the destructor skips the close even when this close fails.
        closed_ = true;
        // A GError slot must be empty when it is passed in; after a failed write it may already
        // hold the write's error, so close gets none in that case.
        const bool closed = gdk_pixbuf_loader_close(loader_.get(), written ? &raw_error : nullptr);
        const ErrorPtr error(raw_error);
        if (!written || !closed)
            return std::unexpected(std::string(error ? error->message : "undecodable image"));
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_.get());
        if (!pixbuf) return std::unexpected(std::string("undecodable image"));
        // The loader keeps ownership of the pixbuf it returns; the extra reference lets the pixbuf
        // outlive the loader.
        return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
    }

private:
    GObjectPtr<GdkPixbufLoader> loader_;
    bool closed_ = false;
};

// Scaled to size × size with an alpha channel (opaque where the image had none).
std::expected<GObjectPtr<GdkPixbuf>, std::string> to_rgba_at(GObjectPtr<GdkPixbuf> pixbuf, int size) {
    if (gdk_pixbuf_get_width(pixbuf.get()) != size || gdk_pixbuf_get_height(pixbuf.get()) != size) {
        // The argument is computed before reset, so the old pixbuf is released only after the
        // scaled one exists.
        pixbuf.reset(gdk_pixbuf_scale_simple(pixbuf.get(), size, size, GDK_INTERP_BILINEAR));
        if (!pixbuf) return std::unexpected(std::string("the icon cannot be scaled to the icon size"));
    }
    if (!gdk_pixbuf_get_has_alpha(pixbuf.get())) {
        // With substitution off, every pixel gets alpha 255.
        pixbuf.reset(gdk_pixbuf_add_alpha(pixbuf.get(), false, 0, 0, 0));
        if (!pixbuf) return std::unexpected(std::string("the icon cannot be given an alpha channel"));
    }
    if (gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4) {
        return std::unexpected(std::string("the icon is not 8-bit RGBA"));
    }
    return pixbuf;
}

IconImage copy_pixels(const GdkPixbuf* pixbuf) {
    const auto width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
    const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
    IconImage image{
        .rgba = {}, .width = static_cast<std::uint32_t>(width), .height = static_cast<std::uint32_t>(height)};
    // Rows may be padded past width × 4 bytes; only the pixel bytes of each row are copied, so a
    // 32 × 32 icon gives exactly 4096 bytes.
    image.rgba.reserve(width * height * 4);
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* start = pixels + row * stride;
        image.rgba.insert(image.rgba.end(), start, start + width * 4);
    }
    return image;
}

}  // namespace

IconSource built_in_icon_source() {
    return IconSource{.icon_group = generated::built_in_icon_group(),
                      .metric = platform::system_icon_metric()};
}

std::expected<IconImage, std::string> decode_app_icon(const IconSource& source) {
    // A metric of 0 or -1, for example, gives the 32-pixel fallback.
    const int size = source.metric < 1 ? DEFAULT_ICON_FALLBACK_SIZE : source.metric;
    const auto images = read_icon_group(source.icon_group);
    if (!images) return std::unexpected(images.error());
    const IconGroupImage& best = best_icon_image(*images, static_cast<std::uint32_t>(size));

    // Checked before the decoder ever sees the bytes.
    if (!is_complete_png(best.data))
        return std::unexpected(std::string("the icon image is not a complete PNG"));
    PngLoader loader;
    auto decoded = loader.decode(best.data);
    if (!decoded) return std::unexpected(decoded.error());
    auto rgba = to_rgba_at(std::move(*decoded), size);
    if (!rgba) return std::unexpected(rgba.error());
    return copy_pixels(rgba->get());
}

std::optional<IconImage> load_app_icon(const IconSource& source) {
    auto image = decode_app_icon(source);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<IconImage> load_app_icon() { return load_app_icon(built_in_icon_source()); }

}  // namespace pos::context
