/*
 * Wraps an Xlib display connection to find a process's windows, read their properties and
 * geometry, and send close requests, key presses and clicks. The constructor opens the display,
 * installs an error handler that ignores X errors, and subscribes to structure and property events
 * on the root window. wait_until drains those events and re-runs a caller's condition, which is
 * how wait_for_window repeatedly calls windows_of. Property reads go through read_property, whose
 * buffer is released with XFree by a unique_ptr. Windows are found by walking the whole window
 * tree from the root and matching _NET_WM_PID.
 */
#include "sandbox/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <stdexcept>

namespace pos::sandbox {
namespace {

// X errors for windows that vanish while we look at them are expected (the shell closes windows);
// the default handler would end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Releases buffers that Xlib allocated; a null pointer is skipped.
struct XFreeDeleter {
    void operator()(void* data) const {
        if (data != nullptr) XFree(data);
    }
};

// type stays None when the property is missing or the read failed. format and items describe data
// only when data is set.
struct PropertyValue {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
};

PropertyValue read_property(Display* display, Window window, Atom property, Atom type = AnyPropertyType) {
    PropertyValue value;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length argument counts 32-bit units, so up to 64 MiB are read; any remainder reported in
    // after is ignored.
    if (XGetWindowProperty(display, window, property, 0, 1 << 24, False, type, &value.type, &value.format,
                           &value.items, &after, &data) == Success) {
        value.data.reset(data);
    }
    return value;
}

void collect_windows(Display* display, Window window, Atom pid_atom, pid_t pid, std::vector<Window>& found) {
    // Xlib returns format-32 data as an array of long, even where long is 64 bits wide, hence the
    // cast to long.
    const auto value = read_property(display, window, pid_atom, XA_CARDINAL);
    if (value.data && value.format == 32 && value.items == 1 &&
        static_cast<pid_t>(*reinterpret_cast<const long*>(value.data.get())) == pid) {
        XWindowAttributes attributes;
        // Override-redirect windows (pop-up menus, tooltips, the toolkit's drag helper) are not
        // top-level windows that a window manager or the user would count.
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
            !attributes.override_redirect) {
            found.push_back(window);
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns 0 when the window has vanished. Walking the whole tree reaches client
    // windows even when a window manager has nested them inside frame windows.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned int i = 0; i < count; ++i) collect_windows(display, children[i], pid_atom, pid, found);
}

}  // namespace

XSession::XSession(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) throw std::runtime_error("cannot open X display " + display);
    // The error handler is process-wide, so it also silences errors on any other display
    // connection in the process.
    XSetErrorHandler(ignore_x_error);
    // Every top-level window that appears, goes or changes shows up as an event here.
    XSelectInput(display_.get(), DefaultRootWindow(display_.get()),
                 SubstructureNotifyMask | PropertyChangeMask);
}

XSession::~XSession() = default;

Atom XSession::atom(std::string_view name) const {
    // With only_if_exists set to False, a missing atom is created instead of None being returned.
    return XInternAtom(display_.get(), std::string(name).c_str(), False);
}

std::vector<Window> XSession::windows_of(pid_t pid) const {
    std::vector<Window> found;
    collect_windows(display_.get(), DefaultRootWindow(display_.get()), atom("_NET_WM_PID"), pid, found);
    return found;
}

bool XSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Queued events are discarded; they serve only to wake the loop so the condition is
        // re-checked.
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
        }
        if (condition()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // With a zero timeout, the condition is still checked once before this returns false.
        if (left.count() <= 0) return false;
        pollfd pfd{ConnectionNumber(display_.get()), POLLIN, 0};
        // The wait is capped at 100 ms, so with 250 ms left it sleeps at most 100 ms. poll's
        // result is ignored, since each pass re-checks everything.
        poll(&pfd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
    }
}

std::optional<Window> XSession::wait_for_window(pid_t pid, std::string_view title,
                                                std::chrono::milliseconds timeout) const {
    std::optional<Window> found;
    // On timeout found stays empty, so the bool result of wait_until is not needed.
    wait_until(
        [&] {
            for (const auto window : windows_of(pid)) {
                // The first match in tree order wins.
                if (title.empty() || this->title(window) == title) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::string XSession::title(Window window) const {
    auto value = read_property(display_.get(), window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    // The fallback accepts WM_NAME of any type with format 8 and returns its bytes unconverted.
    if (!value.data || value.format != 8) value = read_property(display_.get(), window, XA_WM_NAME);
    if (!value.data || value.format != 8) return "";
    // For format 8, items is the byte count.
    return std::string(reinterpret_cast<const char*>(value.data.get()), value.items);
}

WindowClass XSession::window_class(Window window) const {
    XClassHint hint{};
    // XGetClassHint returns 0 when the window has no WM_CLASS, which gives the two empty strings.
    if (XGetClassHint(display_.get(), window, &hint) == 0) return {};
    std::unique_ptr<char, XFreeDeleter> instance(hint.res_name);
    std::unique_ptr<char, XFreeDeleter> class_name(hint.res_class);
    // The strings are copied before the two unique_ptrs free Xlib's buffers at return.
    return {instance ? instance.get() : "", class_name ? class_name.get() : ""};
}

WindowGeometry XSession::geometry(Window window) const {
    XWindowAttributes attributes{};
    // The result is not checked; on failure attributes stay zeroed, giving width and height 0.
    XGetWindowAttributes(display_.get(), window, &attributes);
    WindowGeometry geometry{0, 0, attributes.width, attributes.height};
    Window child = 0;
    // This maps the window's inner origin (0, 0) to root coordinates. For example, a client area
    // at (100, 50) gives x 100 and y 50.
    XTranslateCoordinates(display_.get(), window, DefaultRootWindow(display_.get()), 0, 0, &geometry.x,
                          &geometry.y, &child);
    return geometry;
}

std::optional<Size> XSession::minimum_size(Window window) const {
    XSizeHints hints{};
    long supplied = 0;
    // An empty optional is returned when the window has no normal hints or they carry no minimum
    // size.
    if (XGetWMNormalHints(display_.get(), window, &hints, &supplied) == 0 || (hints.flags & PMinSize) == 0) {
        return std::nullopt;
    }
    return Size{hints.min_width, hints.min_height};
}

std::size_t XSession::icon_property_length(Window window) const {
    const auto value = read_property(display_.get(), window, atom("_NET_WM_ICON"), XA_CARDINAL);
    return value.data && value.format == 32 ? value.items : 0;
}

bool XSession::has_property(Window window, std::string_view name) const {
    // Any type counts, because read_property leaves type at None only when the property is absent.
    return read_property(display_.get(), window, atom(name)).type != None;
}

bool XSession::viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_.get(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void XSession::close_as_user(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // The event is sent straight to the window with no event mask, so only the window's own client
    // receives it. The flush sends it now instead of on the next request.
    XSendEvent(display_.get(), window, False, NoEventMask, &event);
    XFlush(display_.get());
}

void XSession::press_key(Window window, unsigned long keysym) const {
    // Focus is moved first so the fake key events go to this window.
    XSetInputFocus(display_.get(), window, RevertToPointerRoot, CurrentTime);
    const auto keycode = XKeysymToKeycode(display_.get(), keysym);
    XTestFakeKeyEvent(display_.get(), keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_.get(), keycode, False, CurrentTime);
    XFlush(display_.get());
}

void XSession::click(Window window, int x, int y) const {
    // x and y are relative to the client area. For example, a window at (100, 50) with click(w,
    // 10, 20) puts the pointer at (110, 70).
    const auto where = geometry(window);
    XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), where.x + x, where.y + y,
                         CurrentTime);
    XTestFakeButtonEvent(display_.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(display_.get(), 1, False, CurrentTime);
    XFlush(display_.get());
}

}  // namespace pos::sandbox
