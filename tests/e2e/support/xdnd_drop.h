#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "sandbox/x_session.h"

namespace pos::e2e {

// How the target answered a drag.
struct DropOutcome {
    bool target_aware = false;  // the window announced XdndAware: something in it takes drops
    bool accepted = false;      // the target's XdndStatus accepted the drag at the point
    bool dropped = false;       // we sent XdndDrop (only after an acceptance, as a real source does)
    bool finished = false;      // the target sent XdndFinished
    int data_requests = 0;      // how often the target asked for the dragged data
};

// Drags files from a window of ours onto a point of the target's client area and lets go, as a file
// manager does (the XDND protocol, version 5, offering text/uri-list with a copy action). The
// target sees a real drag from another program; nothing is faked inside it.
DropOutcome drag_files_onto(const sandbox::XSession& session, Window target, int x, int y,
                            const std::vector<std::string>& file_uris, std::chrono::milliseconds timeout);

}  // namespace pos::e2e
