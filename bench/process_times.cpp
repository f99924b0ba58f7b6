/*
 * Reads the processor time of each process in a tree from /proc and combines such readings.
 * tree_times takes a snapshot, times_since subtracts an earlier snapshot from a later one by pid,
 * times_text formats the result for a report line, and median_times folds several lists into
 * per-process medians. Each process gets two figures, both in milliseconds: its main thread's run
 * time from schedstat, and its whole user plus system time from stat.
 */
#include "process_times.h"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "resident_peak.h"

namespace pos::bench {
namespace {

// The first field of a thread's schedstat: nanoseconds on a processor, finer than the clock ticks
// of stat.
std::optional<double> thread_ms(pid_t pid) {
    // The task whose id equals the pid is the main thread, so only that thread's time is read.
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    if (!(schedstat >> nanoseconds)) return std::nullopt;
    return nanoseconds / 1e6;
}

// User and system time of the whole process from its stat, which counts the threads that ended as
// well (in clock ticks, fine enough for what a large call costs).
std::optional<double> process_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name sits in parentheses and may itself contain spaces or ')', so the fields are taken
    // after the last ')'.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    double user = 0;
    double system = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stod(field);
        if (number == 15) system = std::stod(field);
    }
    // A stat too short to reach field 15 leaves the stream failed, and the process counts as
    // unreadable instead of showing zero time.
    if (!fields) return std::nullopt;
    // Clock ticks to milliseconds; for example, 250 ticks at 100 ticks a second give 2500 ms.
    return (user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

std::vector<ProcessTimes> tree_times(pid_t root) {
    std::vector<ProcessTimes> tree;
    for (const auto& process : tree_residence(root)) {
        const auto main_thread = thread_ms(process.pid);
        const auto all_threads = process_ms(process.pid);
        // A process that ended between listing the tree and reading it, or whose files could not
        // be read, is left out instead of shown with zero.
        if (!main_thread || !all_threads) continue;
        tree.push_back({.pid = process.pid,
                        .name = process.name,
                        .main_thread_ms = *main_thread,
                        .all_threads_ms = *all_threads});
    }
    return tree;
}

std::vector<ProcessTimes> times_since(const std::vector<ProcessTimes>& before,
                                      const std::vector<ProcessTimes>& after) {
    std::vector<ProcessTimes> since;
    for (auto times : after) {
        // Only processes in after are walked, so one found only in before is dropped.
        if (const auto was = std::ranges::find(before, times.pid, &ProcessTimes::pid); was != before.end()) {
            times.main_thread_ms -= was->main_thread_ms;
            times.all_threads_ms -= was->all_threads_ms;
        }
        since.push_back(std::move(times));
    }
    return since;
}

std::string times_text(const std::vector<ProcessTimes>& times) {
    std::string text;
    for (const auto& process : times) {
        text += fmt::format("{}{} {:.0f} ms on its main thread ({:.0f} in all)", text.empty() ? "" : ", ",
                            process.name, process.main_thread_ms, process.all_threads_ms);
    }
    return text;
}

std::vector<ProcessTimes> median_times(const std::vector<std::vector<ProcessTimes>>& lists) {
    const auto median = [](std::vector<double> values) {
        std::ranges::sort(values);
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    };
    std::vector<ProcessTimes> medians;
    // The median lambda needs at least one value. That holds because each process comes from the
    // first list and is found in it at least. For example, 10, 30 and 20 give 20, and four values
    // give the mean of the middle two.
    if (lists.empty()) return medians;
    for (const auto& process : lists.front()) {
        std::vector<double> main_thread;
        std::vector<double> all_threads;
        for (const auto& list : lists) {
            const auto found = std::ranges::find(list, process.pid, &ProcessTimes::pid);
            if (found == list.end()) continue;
            main_thread.push_back(found->main_thread_ms);
            all_threads.push_back(found->all_threads_ms);
        }
        medians.push_back({.pid = process.pid,
                           .name = process.name,
                           .main_thread_ms = median(main_thread),
                           .all_threads_ms = median(all_threads)});
    }
    return medians;
}

}  // namespace pos::bench
