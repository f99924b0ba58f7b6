#pragma once

#include <string>
#include <string_view>

namespace pos::bench {

// The batches of large prints that the till page makes, and how long each call may hold the page
// up before it goes on to the next: a till does not wait for a slow printer.
inline constexpr int MEMORY_BATCHES = 3;
inline constexpr int BATCH_CALLS = 20;
inline constexpr int CALL_RACE_MS = 250;

// A store page that stays alive as a till does: every animation frame moves an element and
// changes its text. Once loaded it makes its payload (LARGE_PRINT_BYTES bytes, the pattern of
// large_print_byte) and reports kind "till-ready". Each click anywhere on the page starts a
// batch of BATCH_CALLS print_raw calls on `printer_name`, each with the payload as a Uint8Array in
// the argument object: the page goes on to the next call when the call settles or CALL_RACE_MS
// have passed, whichever comes first. When every call of the batch has settled it reports kind
// "batch" with the batch's number, how many calls resolved, the first rejections, how many calls
// settled before their timer, how long the batch took, and the frames drawn meanwhile with the
// longest gap between two of them.
std::string till_page(std::string_view printer_name);

}  // namespace pos::bench
