#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pos::bench {

// Turns every run of digits into one byte, nothing else: no checks, no structure. What no reader
// of a `data` array can undercut, so the benchmarks measure the real reader and the shell's whole
// call against it. Room for `expected_bytes` is claimed first, as a reader that knows the limit would.
inline std::vector<std::uint8_t> scan_digit_runs(std::string_view text, std::size_t expected_bytes) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(expected_bytes);
    unsigned value = 0;
    bool in_number = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned>(c - '0');
            in_number = true;
        } else if (in_number) {
            bytes.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            in_number = false;
        }
    }
    return bytes;
}

}  // namespace pos::bench
