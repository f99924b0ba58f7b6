/*
 * Checks reach_display. It takes a DisplaySession of display variables, runtime folder, home and
 * two path probes, and returns either the environment entries that let the sandboxed shell reach a
 * display or an error text. session_of fills a session from a case and fakes the file system with
 * sets of socket and regular-file paths. Local X displays need their socket file, TCP or
 * other-host displays are relayed as the local display of the same number, and Wayland names
 * become full socket paths. With both displays reachable the Wayland entry comes first; with
 * neither reachable the error gives both reasons.
 */
#include "display_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pos::demo {
namespace {

using Entries = std::vector<std::string>;

// A session on a machine whose socket and regular files are the given paths.
struct SessionCase {
    // Used as the gtest case name, so it must be a plain identifier.
    std::string name;
    std::optional<std::string> x_display;
    std::optional<std::string> wayland_display;
    std::optional<std::string> x_authority;
    std::set<std::string> sockets;
    std::set<std::string> files;
    // Either the shell's display entries, or a part of the error text.
    Entries environment;
    // Empty means the case must succeed; otherwise it is text the error must contain.
    std::string error_part;
    // Defaulted so cases that are not relayed can leave it out of the braced list.
    std::optional<TcpDisplay> relayed = {};
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

DisplaySession session_of(const SessionCase& c) {
    DisplaySession session;
    session.x_display = c.x_display;
    session.wayland_display = c.wayland_display;
    // Fixed so the name "wayland-0" resolves to WAYLAND below.
    session.runtime_dir = "/run/user/1000";
    session.x_authority = c.x_authority;
    // Fixed so the fallback authority file is "/home/staff/.Xauthority", as in the
    // authority_file_in_home case.
    session.home = "/home/staff";
    // Each lambda holds its own copy of its set, so the session stays usable after the case is
    // gone; a path counts only when its string equals an entry exactly.
    session.is_socket = [sockets = c.sockets](const std::filesystem::path& p) { return sockets.contains(p.string()); };
    session.is_file = [files = c.files](const std::filesystem::path& p) { return files.contains(p.string()); };
    return session;
}

class ReachDisplay : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ReachDisplay, PassesOnOnlyWhatTheSandboxCanReach) {
    const auto& c = GetParam();
    const auto access = reach_display(session_of(c));
    if (c.error_part.empty()) {
        ASSERT_TRUE(access) << access.error();
        EXPECT_EQ(access->environment, c.environment);
        EXPECT_EQ(access->relayed, c.relayed);
    } else {
        // The streamed message is built only when the assertion fails, which is when access holds
        // a value, so reading environment there is valid.
        ASSERT_FALSE(access) << "reached with " << ::testing::PrintToString(access->environment);
        EXPECT_NE(access.error().find(c.error_part), std::string::npos) << access.error();
    }
}

// The socket of display 0. ":1.0" looks for "/tmp/.X11-unix/X1", so the screen part does not enter
// the socket path.
const std::string X0 = "/tmp/.X11-unix/X0";
const std::string WAYLAND = "/run/user/1000/wayland-0";

// Relayed cases keep the screen part, as ":10.0" for "localhost:10.0", and keep any given
// authority file. "pos-host:2" is relayed even though X0 exists locally.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReachDisplay,
    ::testing::Values(
        // Local X servers, reached through their socket files.
        SessionCase{"local_x", ":0", {}, "/run/user/1000/xauth", {X0}, {}, {"DISPLAY=:0", "XAUTHORITY=/run/user/1000/xauth"}, ""},
        SessionCase{"local_x_with_screen", ":1.0", {}, {}, {"/tmp/.X11-unix/X1"}, {}, {"DISPLAY=:1.0"}, ""},
        SessionCase{"unix_host", "unix:0", {}, {}, {X0}, {}, {"DISPLAY=unix:0"}, ""},
        SessionCase{"unix_protocol", "unix/:0", {}, {}, {X0}, {}, {"DISPLAY=unix/:0"}, ""},
        SessionCase{"authority_file_in_home", ":0", {}, {}, {X0}, {"/home/staff/.Xauthority"},
                    {"DISPLAY=:0", "XAUTHORITY=/home/staff/.Xauthority"}, ""},
        // Local displays without a socket file, and names that are no display.
        SessionCase{"abstract_socket_only", ":0", {}, {}, {}, {}, {}, "no socket file /tmp/.X11-unix/X0"},
        // Displays over TCP are relayed and reached as the local display of the same number.
        SessionCase{"ssh_forwarded", "localhost:10.0", {}, "/home/staff/.Xauthority", {}, {},
                    {"DISPLAY=:10.0", "XAUTHORITY=/home/staff/.Xauthority"}, "", TcpDisplay{"localhost", 10}},
        SessionCase{"tcp_protocol", "tcp/pos-host:0", {}, {}, {}, {}, {"DISPLAY=:0"}, "", TcpDisplay{"pos-host", 0}},
        SessionCase{"other_host", "pos-host:2", {}, {}, {X0}, {}, {"DISPLAY=:2"}, "", TcpDisplay{"pos-host", 2}},
        SessionCase{"not_a_display_name", "pos-host", {}, {}, {}, {}, {}, "not an X display name"},
        SessionCase{"no_number", ":", {}, {}, {}, {}, {}, "not an X display name"},
        SessionCase{"negative_number", ":-1", {}, {}, {}, {}, {}, "not an X display name"},
        SessionCase{"nothing_set", {}, {}, {}, {X0}, {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY"},
        SessionCase{"empty_values", "", "", {}, {X0}, {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY"},
        // Wayland: the socket goes on as a full path, since the shell's runtime folder is its own.
        SessionCase{"wayland", {}, "wayland-0", {}, {WAYLAND}, {}, {"WAYLAND_DISPLAY=" + WAYLAND}, ""},
        SessionCase{"wayland_full_path", {}, "/run/wl/seat0", {}, {"/run/wl/seat0"}, {}, {"WAYLAND_DISPLAY=/run/wl/seat0"}, ""},
        SessionCase{"wayland_without_socket", {}, "wayland-1", {}, {WAYLAND}, {}, {}, "/run/user/1000/wayland-1"},
        SessionCase{"wayland_and_xwayland", ":0", "wayland-0", {}, {X0, WAYLAND}, {},
                    {"WAYLAND_DISPLAY=" + WAYLAND, "DISPLAY=:0"}, ""},
        // One reachable display is enough; the other is left out.
        SessionCase{"wayland_with_unreachable_x", ":3", "wayland-0", {}, {WAYLAND}, {},
                    {"WAYLAND_DISPLAY=" + WAYLAND}, ""},
        SessionCase{"both_unreachable_tells_both", ":3", "wayland-1", {}, {}, {}, {},
                    "wayland-1 names no socket file (/run/user/1000/wayland-1); DISPLAY :3 has no socket file"}),
    [](const auto& info) { return info.param.name; });

// Without a runtime folder, a bare Wayland name cannot become a socket path, and the error names
// the XDG_RUNTIME_DIR variable.
TEST(ReachDisplay, WaylandNameNeedsTheRuntimeFolder) {
    SessionCase c{"", {}, "wayland-0", {}, {WAYLAND}, {}, {}, ""};
    auto session = session_of(c);
    session.runtime_dir.reset();
    const auto access = reach_display(session);
    ASSERT_FALSE(access);
    EXPECT_NE(access.error().find("XDG_RUNTIME_DIR"), std::string::npos) << access.error();
}

}  // namespace
}  // namespace pos::demo
