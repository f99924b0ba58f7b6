#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pos::demo {

// What the demo knows about the user's display session, read before it leaves the user's network
// namespace.
struct DisplaySession {
    std::optional<std::string> x_display;        // DISPLAY
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> runtime_dir;      // XDG_RUNTIME_DIR
    std::optional<std::string> x_authority;      // XAUTHORITY
    std::optional<std::string> home;             // HOME
    // Whether a path names a socket file (a probe of the real file system, or a table in tests).
    std::function<bool(const std::filesystem::path&)> is_socket;
    std::function<bool(const std::filesystem::path&)> is_file;
};

inline constexpr int X_TCP_BASE_PORT = 6000;

// An X display reached over TCP: host and display number.
struct TcpDisplay {
    std::string host;
    int number = 0;
    int port() const { return X_TCP_BASE_PORT + number; }
    bool operator==(const TcpDisplay&) const = default;
};

// The display entries of the shell's environment, chosen so that the shell reaches the user's
// display from inside the demo's private network namespace.
struct DisplayAccess {
    std::vector<std::string> environment;  // "NAME=value" entries
    std::string x_display;                 // DISPLAY as passed on, empty when X is not used
    // Set when DISPLAY names a TCP display, which the shell reaches through a relay (see
    // XDisplayRelay) as the local display of the same number.
    std::optional<TcpDisplay> relayed;
};

// Only socket files are shared with a private network namespace: a local X server's abstract
// socket belongs to the user's namespace and cannot be reached from ours. So a local display counts
// when its socket file exists: the X server's /tmp/.X11-unix/X<n> for DISPLAY, the compositor's
// socket for WAYLAND_DISPLAY (passed on as a full path, since the shell gets a runtime folder of its
// own). A display over TCP (ssh -X forwarding) is relayed, and the shell gets DISPLAY=:<n>. The
// user's X authority file goes with DISPLAY, since the shell's home folder is a temporary one.
// When no display can be reached, the error says why, in words for the person who started the demo.
std::expected<DisplayAccess, std::string> reach_display(const DisplaySession& session);

// The session as this process's environment and file system describe it.
DisplaySession current_display_session();

inline constexpr const char* X_SOCKET_DIR = "/tmp/.X11-unix";

}  // namespace pos::demo
