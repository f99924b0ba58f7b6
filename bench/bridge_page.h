#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pos::bench {

// How many round trips of each kind the page makes, after a few of each that warm both ways up.
inline constexpr int ROUND_TRIPS = 1000;
inline constexpr int WARM_UP_TRIPS = 50;

// The payload of the large print: as many bytes as one print may carry, in a pattern that the
// runner checks at the listener.
inline constexpr std::size_t LARGE_PRINT_BYTES = 4 * 1024 * 1024;
std::uint8_t large_print_byte(std::size_t index);

// The store page of the bridge benchmark. Once loaded it makes ROUND_TRIPS `invoke` calls of
// print_raw without a printer name (rejected before any printer is looked at), each awaited before
// the next, and as many fetches of the asset origin's page, the two kinds taking turns, timing each
// with performance.now(); then it reports kind "round-trips" with the medians, what the first
// call and fetch gave, and whether the page is cross-origin isolated (only then is its clock finer
// than a millisecond: the runner serves it with the headers that make it so). Then it waits for a click anywhere on the page, calls print_raw on
// `printer_name` with a Uint8Array of LARGE_PRINT_BYTES bytes and reports kind "printed" with the
// wall-clock time (milliseconds since the epoch) just before the call and when its promise settled.
std::string bridge_page(std::string_view printer_name);

}  // namespace pos::bench
