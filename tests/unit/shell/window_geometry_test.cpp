/*
 * Checks the window-placement arithmetic. physical_inner_size scales a logical size to whole
 * physical pixels. centred_position centres the framed window in a work area. logical_position
 * scales a physical point back to logical units. The results chain: the scaled centring row uses
 * the 2732 by 1800 size from the 200 percent case.
 */
#include "shell/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace pos::shell {
namespace {

struct SizeCase {
    std::string name;
    double width;
    double height;
    double scale;
    PhysicalSize expected;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class InnerSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(InnerSize, IsTheLogicalSizeTimesTheScaleRoundedAndClamped) {
    const auto& c = GetParam();
    EXPECT_EQ(physical_inner_size(c.width, c.height, c.scale), c.expected);
}

constexpr auto U32_MAX = std::numeric_limits<std::uint32_t>::max();

// Each side is multiplied by the scale and rounded half up: 901 times 1.25 is 1126.25, giving
// 1126, and 1366 times 1.25 is 1707.5, giving 1708. Negatives and NaN give 0, values past the
// 32-bit limit give its maximum, and a scale of 0 or NaN is taken as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, InnerSize,
    ::testing::Values(SizeCase{"at_100_percent", 1366, 900, 1.0, {1366, 900}},
                      SizeCase{"at_150_percent", 1366, 900, 1.5, {2049, 1350}},
                      SizeCase{"at_200_percent", 1366, 900, 2.0, {2732, 1800}},
                      SizeCase{"at_125_percent_halves_round_up", 1366, 901, 1.25, {1708, 1126}},
                      SizeCase{"negative_clamps_to_zero", -5, 10, 1.0, {0, 10}},
                      SizeCase{"huge_clamps_to_u32_max", 1e12, 1, 1.0, {U32_MAX, 1}},
                      SizeCase{"nan_is_zero", std::nan(""), 1, 1.0, {0, 1}},
                      SizeCase{"zero_scale_counts_as_one", 1366, 900, 0.0, {1366, 900}},
                      SizeCase{"nan_scale_counts_as_one", 1366, 900, std::nan(""), {1366, 900}}),
    [](const auto& info) { return info.param.name; });

struct PlaceCase {
    std::string name;
    PhysicalSize inner;
    FrameSize frame;
    PhysicalRect work_area;
    PhysicalPoint expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class Centring : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Centring, FollowsTheFormulaWithoutPullingTheWindowIntoTheWorkArea) {
    const auto& c = GetParam();
    EXPECT_EQ(centred_position(c.inner, c.frame, c.work_area), c.expected);
}

// Each coordinate is the work area's origin plus half of its size minus the outer size, divided
// with truncation toward zero. In full_hd_with_frame, (1920 - 1366 - 2) / 2 = 276 and (1080 - 900
// - 29) / 2 = 75.5, truncated to 75.
INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(
        PlaceCase{"full_hd_no_frame", {1366, 900}, {}, {0, 0, 1920, 1080}, {277, 90}},
        // The lower border is not part of the outer height: only the top frame counts.
        PlaceCase{"full_hd_with_frame", {1366, 900}, {2, 29}, {0, 0, 1920, 1080}, {276, 75}},
        PlaceCase{"work_area_below_a_top_panel", {1366, 900}, {}, {0, 32, 1920, 1048}, {277, 106}},
        PlaceCase{"work_area_on_a_second_origin", {1366, 900}, {}, {1920, 0, 1920, 1080}, {2197, 90}},
        // Too large for the screen: the place lies before the origin, truncated toward zero.
        PlaceCase{"smaller_screen_gives_negative_place", {1366, 900}, {}, {0, 0, 1024, 768}, {-171, -66}},
        PlaceCase{
            "odd_negative_difference_truncates_toward_zero", {1367, 901}, {}, {0, 0, 1024, 768}, {-171, -66}},
        PlaceCase{
            "odd_positive_difference_truncates_toward_zero", {1365, 899}, {}, {0, 0, 1920, 1080}, {277, 90}},
        PlaceCase{"scaled_window_on_scaled_screen", {2732, 1800}, {}, {0, 0, 1920, 1080}, {-406, -360}}),
    [](const auto& info) { return info.param.name; });

// The point is divided by the scale, so -406 and -360 at scale 2 become -203 and -180; a scale of
// 0 is taken as 1 and leaves the point as it is.
TEST(LogicalPosition, DividesByTheScale) {
    EXPECT_EQ(logical_position({277, 90}, 1.0), (LogicalPoint{277, 90}));
    EXPECT_EQ(logical_position({-406, -360}, 2.0), (LogicalPoint{-203, -180}));
    EXPECT_EQ(logical_position({-171, 3}, 1.5), (LogicalPoint{-114, 2}));
    EXPECT_EQ(logical_position({10, 20}, 0.0), (LogicalPoint{10, 20}));
}

}  // namespace
}  // namespace pos::shell
