#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pos::bench {

// The processor time that one process of a tree has had: its main thread (where GTK's, WebKit's
// and the page's work runs) and all its threads together (the compositor, the JavaScript heap's
// collectors and the like as well), in milliseconds.
struct ProcessTimes {
    pid_t pid = 0;
    std::string name;
    double main_thread_ms = 0;
    double all_threads_ms = 0;
};

// Every process of the tree that could be read, with its name as tree_residence gives it.
std::vector<ProcessTimes> tree_times(pid_t root);

// What each process of `after` had since `before` (a process not in `before`: all it had).
std::vector<ProcessTimes> times_since(const std::vector<ProcessTimes>& before,
                                      const std::vector<ProcessTimes>& after);

// "NAME M ms on its main thread (A in all), ..." for each process.
std::string times_text(const std::vector<ProcessTimes>& times);

// For each process of the first list, the medians of its times over all the lists.
std::vector<ProcessTimes> median_times(const std::vector<std::vector<ProcessTimes>>& lists);

}  // namespace pos::bench
