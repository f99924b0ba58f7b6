#pragma once

#include <sys/types.h>

#include <chrono>

namespace pos::sandbox {

// Makes this process the one that inherits the orphans among its descendants: the shell's web
// engine processes, which outlive the shell by a moment, come back here instead of going to init,
// and are reaped by end_process_group.
void become_subreaper();

// True while any process (a zombie included) is in the process group.
bool process_group_alive(pid_t group);

// Waits up to `grace` for every process of the group to end by itself, then kills those that are
// left and waits (a few seconds at most) for them to go, so that nothing of the group still writes
// into folders about to be removed. Members that are children of this process (orphans handed to
// it, see become_subreaper) are reaped on the way, by group only, so that no other child's status is
// taken. The group's leader must be reaped already: its status belongs to whoever started it.
// Returns false when some member is still there at the end (one stuck in the kernel).
bool end_process_group(pid_t group, std::chrono::milliseconds grace);

}  // namespace pos::sandbox
