#pragma once

#include <optional>
#include <string>

#include "e2e/support/child_process.h"
#include "e2e/support/x_session.h"
#include "fixtures/temp_dir.h"

namespace pos::e2e {

// A virtual X server (Xvfb) for one test, with one screen of the given size and 24-bit colour. It
// listens on no file-system socket and no TCP port, only on its abstract socket, which belongs to
// the test's network namespace: X servers of tests that run side by side never meet.
class XvfbServer {
public:
    static constexpr Size DEFAULT_SCREEN{1920, 1080};

    explicit XvfbServer(Size screen = DEFAULT_SCREEN);
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The DISPLAY value, for example ":3".
    const std::string& display() const { return display_; }

private:
    testing::TempDir folder_{"pos-e2e-x"};
    std::string display_;
    std::optional<ChildProcess> server_;
};

}  // namespace pos::e2e
