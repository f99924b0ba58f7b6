#pragma once

#include <cstdint>

namespace pos::shell {

// Sizes and places of the top-level window. "Physical" values are device pixels, "logical" ones
// the toolkit's pixels, which the scale factor turns into device pixels.

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PhysicalRect&) const = default;
};

// What the window manager's frame adds around the inner area: left plus right border, and the
// caption with the upper border. The lower border is not part of it.
struct FrameSize {
    std::int32_t horizontal = 0;
    std::int32_t top = 0;
    bool operator==(const FrameSize&) const = default;
};

struct LogicalPoint {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPoint&) const = default;
};

// One logical length in device pixels: rounded to the nearest integer (halves away from zero),
// clamped to what an unsigned 32-bit size holds. A scale factor that is not a positive finite
// number counts as 1.
std::uint32_t physical_length(double logical, double scale);

// The inner size at creation in device pixels.
PhysicalSize physical_inner_size(double width, double height, double scale);

// The outer top-left corner that centres the window in the work area: the frame is added to the
// inner size and each half of the difference is truncated toward zero. A window larger than the
// work area gets a place before the work area's origin; it is never moved into the work area.
PhysicalPoint centred_position(PhysicalSize inner, FrameSize frame, PhysicalRect work_area);

// A device-pixel place in logical pixels.
LogicalPoint logical_position(PhysicalPoint point, double scale);

}  // namespace pos::shell
