#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

#include "display_access.h"
#include "platform/linux/unique_fd.h"

namespace pos::demo {

// Carries an X display that is reached over TCP (DISPLAY=localhost:10.0, as ssh -X sets up) into
// the demo's private network namespace, where that TCP port cannot be reached. A helper process,
// forked before the namespaces change, stays in the user's network; inside the sandbox the demo
// listens on the display's abstract socket (@/tmp/.X11-unix/X<number>, which belongs to the private
// network only) and hands the listener to the helper, which passes every connection on to the TCP
// port. The shell then uses DISPLAY=:<number>, for which ssh's X authority entry (a local one, by
// host name and display number) holds as well. Nothing on the file system changes.
class XDisplayRelay {
public:
    // Forks the helper. Call while the process still has a single thread, before the sandbox.
    static std::expected<XDisplayRelay, std::string> start(const TcpDisplay& display);
    XDisplayRelay(XDisplayRelay&& other) noexcept;
    XDisplayRelay& operator=(XDisplayRelay&&) = delete;
    XDisplayRelay(const XDisplayRelay&) = delete;
    ~XDisplayRelay();

    // In the sandbox: opens the display's abstract socket and hands it to the helper.
    std::expected<void, std::string> listen_in_sandbox();

private:
    XDisplayRelay(pid_t helper, platform::UniqueFd channel, int display_number)
        : helper_(helper), channel_(std::move(channel)), display_number_(display_number) {}

    pid_t helper_ = -1;
    platform::UniqueFd channel_;
    int display_number_ = 0;
};

}  // namespace pos::demo
