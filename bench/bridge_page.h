#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pos::bench {

// How many round trips of each kind the page makes, after a few of each that warm both ways up.
inline constexpr int ROUND_TRIPS = 1000;
inline constexpr int WARM_UP_TRIPS = 50;

// The payload of the large calls: as many bytes as one print may carry, in a pattern that the
// runner checks at the listeners.
inline constexpr std::size_t LARGE_PRINT_BYTES = 4 * 1024 * 1024;
std::uint8_t large_print_byte(std::size_t index);

// How many large calls of each printing command the page makes, and as often it times its own
// parts of their floor: medians of a few, so that one call that meets a cold engine or a busy
// machine does not decide.
inline constexpr int LARGE_CALL_ROUNDS = 5;
// A pause before each large call and each part of the floor measured in the page, so that the
// engine's collector deals with what the step before left at idle, as it would in a shop between two
// receipts, rather than in the middle of the next step: else whichever step came first after
// another paid for it (the first call or floor part of a step came out up to 100 ms slower).
inline constexpr int SETTLE_MS = 2000;

// Where the large calls print: the queue's name for print_raw, the listener's address for
// print_tcp_raw.
struct LargeCallTargets {
    std::string printer_name;
    std::string tcp_host;
    std::uint16_t tcp_port = 0;
};

// The argument texts of the large calls up to their `data` array, as the shell's call script
// writes them for the page's argument objects ({printerName, data} and {host, port, data}): the
// text is the head, the array, then "}".
std::string print_raw_text_head(const LargeCallTargets& targets);
std::string print_tcp_raw_text_head(const LargeCallTargets& targets);
// The whole argument text with the large payload as its `data`.
std::string large_argument_text(std::string_view head);
// FNV-1a of the text's bytes, as the page computes it of what it wrote.
std::uint32_t text_fingerprint(std::string_view text);

// The store page of the bridge benchmark. Once loaded it makes ROUND_TRIPS `invoke` calls of
// print_raw without a printer name (rejected before any printer is looked at), each awaited before
// the next, and as many fetches of the asset origin's page, the two kinds taking turns, timing each
// with performance.now(); then it reports kind "round-trips" with the medians, what the first
// call and fetch gave, and whether the page is cross-origin isolated (only then is its clock finer
// than a millisecond: the runner serves it with the headers that make it so).
//
// Then it reports "armed" and waits for clicks anywhere on the page; each click does the next of
// three steps, by turns. The first two are the large calls, print_raw on the queue and
// print_tcp_raw to the listener, each with a Uint8Array of LARGE_PRINT_BYTES bytes in the argument
// object; each reports kind "large-call" with its command, outcome and the wall-clock time
// (milliseconds since the epoch) just before the call and when its promise settled. The third, for
// each of the two commands, writes the call's argument text into a Uint8Array with a writer of its
// own and posts those bytes to the asset origin, which answers without reading them; it reports
// kind "page-floor" with the times of both, and the length and fingerprint of the text.
std::string bridge_page(const LargeCallTargets& targets);

}  // namespace pos::bench
