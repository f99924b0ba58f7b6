#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pos::sandbox {

// The parent of a running process (from /proc/PID/stat), or nullopt when it is gone.
std::optional<pid_t> parent_of(pid_t pid);

// The process and all its descendants (children, their children, ...), found through /proc.
std::vector<pid_t> process_tree(pid_t root);

// A process's proportional set size in bytes (/proc/PID/smaps_rollup), or nullopt when it is gone.
std::optional<std::uint64_t> proportional_set_size(pid_t pid);

// The summed proportional set size of a process and its descendants.
std::uint64_t tree_proportional_set_size(pid_t root);

}  // namespace pos::sandbox
