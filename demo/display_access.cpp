/*
 * Decides how the shell reaches the user's display. reach_display checks WAYLAND_DISPLAY first and
 * then DISPLAY from a DisplaySession, turns each reachable one into NAME=value entries, and
 * records a reason for each one that is not reachable. A TCP X host is recorded for relaying
 * rather than probed. Only when no entry results are the reasons joined into the error.
 * current_display_session fills the session from the environment and from stat probes, so tests
 * can supply their own probes instead.
 */
#include "display_access.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace pos::demo {
namespace {

namespace fs = std::filesystem;

// Either reason_unreachable is set and the other fields stay empty, or shell_display is set, with
// relayed set only for a TCP host.
struct XReach {
    std::optional<std::string> reason_unreachable;
    std::string shell_display;  // DISPLAY for the shell
    std::optional<TcpDisplay> relayed;
};

// DISPLAY is [protocol/][host]:number[.screen]; a local server has a socket file, at
// /tmp/.X11-unix/X<number> (or, in the launchd form, the path itself); any other host is reached
// over TCP.
XReach reach_x(const DisplaySession& session, const std::string& display) {
    if (display.starts_with('/')) {
        if (session.is_socket(display)) return {{}, display, {}};
        return {fmt::format("DISPLAY {} names no socket file", display), {}, {}};
    }
    // rfind takes the last colon: for 'somehost:10.0', after is '10.0' and number is '10'. With no
    // colon, after and number are empty and the name is rejected.
    const auto colon = display.rfind(':');
    const std::string_view after = colon == std::string::npos ? std::string_view() : std::string_view(display).substr(colon + 1);
    const std::string_view number = after.substr(0, after.find('.'));
    int value = 0;
    const auto [end, parsed] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || parsed != std::errc() || end != number.data() + number.size() || value < 0) {
        return {fmt::format("DISPLAY {} is not an X display name", display), {}, {}};
    }

    // A protocol prefix before a slash is stripped. Only an empty host, or 'unix' as host or
    // protocol, means a local socket. 'somehost:10.0' gives shell_display ':10.0' and
    // TcpDisplay{somehost, 10}, port 6010.
    std::string_view host = std::string_view(display).substr(0, colon);
    bool unix_protocol = false;
    if (const auto slash = host.find('/'); slash != std::string_view::npos) {
        unix_protocol = host.substr(0, slash) == "unix";
        host = host.substr(slash + 1);
    }
    if (!host.empty() && host != "unix" && !unix_protocol) {
        return {{}, fmt::format(":{}", after), TcpDisplay{std::string(host), value}};
    }
    // The socket is named from the number without the screen, so ':0.1' probes /tmp/.X11-unix/X0,
    // and DISPLAY is passed on unchanged.
    const auto socket = fs::path(X_SOCKET_DIR) / fmt::format("X{}", number);
    if (session.is_socket(socket)) return {{}, display, {}};
    return {fmt::format(
                "DISPLAY {} has no socket file {}: no X server runs there, or it listens only on an abstract "
                "socket, which the demo's private network cannot reach",
                display, socket.string()),
            {},
            {}};
}

// WAYLAND_DISPLAY is a socket name in the runtime folder, or a full path.
std::optional<fs::path> wayland_socket(const DisplaySession& session, const std::string& name) {
    // A full path is used as is; a bare name needs a non-empty runtime folder, or no path results.
    if (name.starts_with('/')) return fs::path(name);
    if (!session.runtime_dir || session.runtime_dir->empty()) return std::nullopt;
    return fs::path(*session.runtime_dir) / name;
}

// Unset and empty count alike, so each session field is either absent or non-empty.
std::optional<std::string> non_empty_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

// Each display adds its entries on its own, so both may be passed on, and one that fails does not
// stop the other from succeeding.
std::expected<DisplayAccess, std::string> reach_display(const DisplaySession& session) {
    const bool has_x = session.x_display && !session.x_display->empty();
    const bool has_wayland = session.wayland_display && !session.wayland_display->empty();
    if (!has_x && !has_wayland) {
        return std::unexpected(
            std::string("neither DISPLAY nor WAYLAND_DISPLAY is set: the demo needs a desktop session (or a "
                        "virtual X server) to show its window"));
    }

    DisplayAccess access;
    std::vector<std::string> reasons;
    if (has_wayland) {
        const auto socket = wayland_socket(session, *session.wayland_display);
        if (socket && session.is_socket(*socket)) {
            access.environment.push_back("WAYLAND_DISPLAY=" + socket->string());
        } else if (socket) {
            reasons.push_back(fmt::format("WAYLAND_DISPLAY {} names no socket file ({})", *session.wayland_display,
                                          socket->string()));
        } else {
            reasons.push_back(fmt::format("WAYLAND_DISPLAY {} is a name in XDG_RUNTIME_DIR, which is not set",
                                          *session.wayland_display));
        }
    }
    if (has_x) {
        if (auto x = reach_x(session, *session.x_display); x.reason_unreachable) {
            reasons.push_back(std::move(*x.reason_unreachable));
        } else {
            access.x_display = x.shell_display;
            access.relayed = x.relayed;
            access.environment.push_back("DISPLAY=" + access.x_display);
            // An explicit XAUTHORITY wins; otherwise ~/.Xauthority goes along only if it is a
            // regular file. With neither, no XAUTHORITY entry is added.
            if (session.x_authority && !session.x_authority->empty()) {
                access.environment.push_back("XAUTHORITY=" + *session.x_authority);
            } else if (session.home && session.is_file(fs::path(*session.home) / ".Xauthority")) {
                access.environment.push_back("XAUTHORITY=" + (fs::path(*session.home) / ".Xauthority").string());
            }
        }
    }
    // An empty environment means every display that was set failed, so reasons is not empty. The
    // reasons are joined with '; ', Wayland's first.
    if (access.environment.empty()) {
        std::string text;
        for (const auto& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
        return std::unexpected(std::move(text));
    }
    return access;
}

DisplaySession current_display_session() {
    DisplaySession session;
    session.x_display = non_empty_environment("DISPLAY");
    session.wayland_display = non_empty_environment("WAYLAND_DISPLAY");
    session.runtime_dir = non_empty_environment("XDG_RUNTIME_DIR");
    session.x_authority = non_empty_environment("XAUTHORITY");
    session.home = non_empty_environment("HOME");
    // stat follows symbolic links, so a link to a socket counts as a socket.
    session.is_socket = [](const fs::path& path) {
        struct stat info{};
        return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    };
    // Errors read as false instead of throwing.
    session.is_file = [](const fs::path& path) {
        std::error_code ignored;
        return fs::is_regular_file(path, ignored);
    };
    return session;
}

}  // namespace pos::demo
