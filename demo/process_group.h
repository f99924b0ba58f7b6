#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace pos::demo {

// The processes (by id) whose process group is `group`, read from /proc.
std::vector<pid_t> processes_in_group(pid_t group);

// Waits up to `grace` for every process of the group to end by itself (the shell's web engine
// processes end a moment after the shell), then kills those that are left, one by one by id, and
// waits for them to go, so that nothing still writes into folders about to be removed. Members
// that were handed to this process (see become_subreaper) are reaped on the way.
void end_process_group(pid_t group, std::chrono::milliseconds grace);

// Makes this process the one that inherits the orphans among its descendants (the web engine's
// processes when the shell ends before them), so that they are reaped here and do not linger.
void become_subreaper();

}  // namespace pos::demo
