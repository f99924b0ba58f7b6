#pragma once

#include <optional>
#include <string>

#include "sandbox/child_process.h"
#include "sandbox/temp_dir.h"
#include "sandbox/x_session.h"

namespace pos::sandbox {

// A virtual X server (Xvfb) for one run, with one screen of the given size and 24-bit colour. It
// listens on no file-system socket and no TCP port, only on its abstract socket, which belongs to
// the process's network namespace: X servers of runs side by side never meet.
class XvfbServer {
public:
    static constexpr Size DEFAULT_SCREEN{1920, 1080};

    explicit XvfbServer(Size screen = DEFAULT_SCREEN);
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The DISPLAY value, for example ":3".
    const std::string& display() const { return display_; }

private:
    TempDir folder_{"pos-e2e-x"};
    std::string display_;
    std::optional<ChildProcess> server_;
};

}  // namespace pos::sandbox
