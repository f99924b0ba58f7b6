/*
 * Measures the primary monitor's work area and the frame a window manager will put around a
 * window, using GDK and, for the frame, raw X11 calls. expected_frame first reads the published
 * _NET_FRAME_EXTENTS. If the property is absent and the window manager advertises
 * _NET_REQUEST_FRAME_EXTENTS, it sends that request to the root window and polls the property. All
 * X calls run inside an error trap, so an X error only leaves the frame at zero.
 */
#include "shell/gtk/screen_facts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <optional>

namespace pos::shell::gtk {
namespace {

// How long the window manager gets to answer a frame request: its answer comes at once when it
// offers the request at all, so this bounds only a window manager that claims it and stays silent.
constexpr int FRAME_ANSWER_POLLS = 20;
// 20 polls of 10,000 microseconds block the caller for at most 200 ms.
constexpr gulong FRAME_ANSWER_POLL_MICROSECONDS = 10'000;

std::optional<FrameSize> published_frame(Display* display, Window window, Atom extents_atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for four longs from offset 0 and leaves the property in place.
    const int status = XGetWindowProperty(display, window, extents_atom, 0, 4, False, XA_CARDINAL, &type,
                                          &format, &count, &after, &data);
    std::optional<FrameSize> frame;
    // A missing property, another type or format, or fewer than four values all give no frame.
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
        // Format-32 properties arrive as longs: left, right, top, bottom.
        const auto* values = reinterpret_cast<const long*>(data);
        // Width takes left plus right and height takes only the top; left 1, right 1, top 30,
        // bottom 1 gives {2, 30}.
        frame =
            FrameSize{static_cast<std::int32_t>(values[0] + values[1]), static_cast<std::int32_t>(values[2])};
    }
    if (data) XFree(data);
    return frame;
}

void request_frame(Display* display, Window root, Window window, Atom request_atom) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = request_atom;
    event.xclient.format = 32;
    // Sent to the root window with both substructure masks, so the window manager receives the
    // request rather than the window.
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(display);
}

}  // namespace

PrimaryMonitor primary_monitor(GdkDisplay* display) {
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Falls back to the monitor at (0, 0) when none is primary; with no monitor at all the default
    // PrimaryMonitor is returned.
    if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // The toolkit reports the work area in its own pixels.
    return {{area.x * scale, area.y * scale, area.width * scale, area.height * scale},
            static_cast<double>(scale)};
}

FrameSize expected_frame(GtkWidget* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    // An unrealized window has no GdkWindow yet, so it gets a zero frame.
    if (!gdk_window) return {};
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    if (!GDK_IS_X11_DISPLAY(display)) return {};
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window xwindow = GDK_WINDOW_XID(gdk_window);
    const Atom extents_atom = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
    GdkScreen* screen = gdk_window_get_screen(gdk_window);

    gdk_x11_display_error_trap_push(display);
    std::optional<FrameSize> frame = published_frame(xdisplay, xwindow, extents_atom);
    if (!frame && gdk_x11_screen_supports_net_wm_hint(
                      screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        request_frame(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), xwindow,
                      gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS"));
        // Polling stops at the first published frame.
        for (int poll = 0; poll < FRAME_ANSWER_POLLS && !frame; ++poll) {
            g_usleep(FRAME_ANSWER_POLL_MICROSECONDS);
            frame = published_frame(xdisplay, xwindow, extents_atom);
        }
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return frame.value_or(FrameSize{});
}

}  // namespace pos::shell::gtk
