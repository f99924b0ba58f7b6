#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_page.h"
#include "sandbox/store_stand_in.h"

// What the bridge benchmark's runner reads from its pages' reports and from its listeners.
namespace pos::bench {

inline double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

inline double number(const sandbox::PageReport& report, std::string_view member) {
    const auto text = report.json(member);
    return text ? std::stod(*text) : 0.0;
}

// A report member that is itself an object, as a report of its own so that its members can be read.
inline sandbox::PageReport member_object(const sandbox::PageReport& report, std::string_view member) {
    return sandbox::PageReport{report.at, report.host, report.json(member).value_or("{}")};
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::ranges::sort(values);
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The page's wall-clock time (milliseconds since the epoch) on this process's steady clock.
inline std::chrono::steady_clock::time_point steady_from_page_time(double epoch_ms) {
    const auto system_now = std::chrono::system_clock::now();
    const auto steady_now = std::chrono::steady_clock::now();
    const auto page_time =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double, std::milli>(epoch_ms)));
    return steady_now -
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(system_now - page_time);
}

inline double ms_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Whether a listener got exactly the large payload.
inline bool is_large_payload(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != LARGE_PRINT_BYTES) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != large_print_byte(i)) return false;
    }
    return true;
}

}  // namespace pos::bench
