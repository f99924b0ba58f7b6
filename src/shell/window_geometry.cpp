/*
 * Turns the window's logical sizes into device pixels and centres its outer frame in a work area.
 * Functions that take a scale first pass it through usable_scale. Sums are worked in 64-bit
 * integers or doubles and clamped before narrowing.
 */
#include "shell/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pos::shell {
namespace {

double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

// Saturates instead of wrapping: 3,000,000,000 gives 2,147,483,647.
std::int32_t to_int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Where a length of `outer` starts so that it sits in the middle of `start`..`start + available`.
std::int32_t centred_start(std::int32_t start, std::int32_t available, std::int64_t outer) {
    // Integer division in C++ truncates toward zero, as the placement rule wants.
    return to_int32(start + (static_cast<std::int64_t>(available) - outer) / 2);
}

}  // namespace

std::uint32_t physical_length(double logical, double scale) {
    // Example: 100.5 logical at scale 1.5 is 150.75, rounded to 151.
    const double scaled = std::round(logical * usable_scale(scale));
    if (!(scaled > 0)) return 0;  // also NaN
    if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(scaled);
}

PhysicalSize physical_inner_size(double width, double height, double scale) {
    return {physical_length(width, scale), physical_length(height, scale)};
}

PhysicalPoint centred_position(PhysicalSize inner, FrameSize frame, PhysicalRect work_area) {
    const std::int64_t outer_width = static_cast<std::int64_t>(inner.width) + frame.horizontal;
    // Only the top frame counts vertically. Example: inner 800×600, frame 10/30, work area
    // 0,0,1920,1080 gives x = (1920-810)/2 = 555 and y = (1080-630)/2 = 225.
    const std::int64_t outer_height = static_cast<std::int64_t>(inner.height) + frame.top;
    return {centred_start(work_area.x, work_area.width, outer_width),
            centred_start(work_area.y, work_area.height, outer_height)};
}

LogicalPoint logical_position(PhysicalPoint point, double scale) {
    const double s = usable_scale(scale);
    return {point.x / s, point.y / s};
}

}  // namespace pos::shell
