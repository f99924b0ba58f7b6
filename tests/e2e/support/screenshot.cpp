/*
 * Captures one window of an X display into a PNG by running a capture program as a child process,
 * then reads the file with gdk-pixbuf and counts the pixels close to a colour. wait_for_colour and
 * wait_for_colour_gone repeat capture and count until the matching share crosses a threshold or a
 * deadline passes. Each round overwrites the same PNG, so the file that is left holds the last
 * capture.
 */
#include "e2e/support/screenshot.h"

#include <fmt/core.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "sandbox/child_process.h"
#include "sandbox/glib_ptr.h"

namespace pos::e2e {

using sandbox::ChildOptions;
using sandbox::GErrorPtr;
using sandbox::GObjectPtr;
using sandbox::Rgb;

void take_screenshot(const std::string& display, Window window, const std::filesystem::path& png) {
    ChildOptions options;
    options.argv = {
        "import", "-display", display, "-window", fmt::format("{:#x}", window), "png:" + png.string()};
    options.environment = sandbox::environment_with({"DISPLAY=" + display});
    // Any exit code other than 0 throws, with the child's status described in the message.
    const auto status = sandbox::run_to_end(options, std::chrono::seconds(60));
    if (status.code != 0) throw std::runtime_error("import failed: " + sandbox::describe(status));
}

PixelCount count_pixels(const std::filesystem::path& png, Rgb colour, int tolerance) {
    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_file(png.c_str(), &raw_error));
    // The error is wrapped straight after the call, so it is freed on every path, including the
    // throw below.
    GErrorPtr error(raw_error);
    if (!image) throw std::runtime_error(fmt::format("cannot read {}: {}", png.string(), error->message));
    const int width = gdk_pixbuf_get_width(image.get());
    const int height = gdk_pixbuf_get_height(image.get());
    // Rows may be padded, so each row starts at y * rowstride and not at y * width * channels.
    const int stride = gdk_pixbuf_get_rowstride(image.get());
    const int channels = gdk_pixbuf_get_n_channels(image.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(image.get());
    PixelCount count;
    // The product is taken in size_t, so a large width times height cannot overflow int.
    count.total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
            // Each of the first three channels must be within tolerance on its own, so a fourth
            // (alpha) channel is ignored. With colour (255,0,0) and tolerance 8, (250,5,0) matches
            // but (246,0,0) does not, since |246-255| is 9.
            if (std::abs(p[0] - colour.red) <= tolerance && std::abs(p[1] - colour.green) <= tolerance &&
                std::abs(p[2] - colour.blue) <= tolerance) {
                ++count.matching;
            }
        }
    }
    return count;
}

}  // namespace pos::e2e

namespace pos::e2e {
namespace {

PixelCount wait_for_share(const std::string& display, Window window, Rgb colour,
                          const std::filesystem::path& png, std::chrono::milliseconds timeout,
                          const std::function<bool(double)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is checked only after a capture, so at least one screenshot is taken even with
    // a zero timeout. There is no pause between rounds: the capture and the read set the pace.
    for (;;) {
        take_screenshot(display, window, png);
        const auto count = count_pixels(png, colour);
        // An empty image counts as share 0, so it satisfies the "gone" wait at once.
        const double share = count.total == 0 ? 0.0 : static_cast<double>(count.matching) / count.total;
        if (done(share) || std::chrono::steady_clock::now() >= deadline) return count;
    }
}

}  // namespace

PixelCount wait_for_colour(const std::string& display, Window window, Rgb colour, double fraction,
                           const std::filesystem::path& png, std::chrono::milliseconds timeout) {
    // With a 1920x1080 window and fraction 0.5, at least 1,036,800 of the 2,073,600 pixels must
    // match.
    return wait_for_share(display, window, colour, png, timeout,
                          [&](double share) { return share >= fraction; });
}

PixelCount wait_for_colour_gone(const std::string& display, Window window, Rgb colour, double fraction,
                                const std::filesystem::path& png, std::chrono::milliseconds timeout) {
    // With fraction 0, this waits until no pixel is within tolerance of the colour.
    return wait_for_share(display, window, colour, png, timeout,
                          [&](double share) { return share <= fraction; });
}

}  // namespace pos::e2e
