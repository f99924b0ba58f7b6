#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pos::sandbox {

// The client area of a top-level window in screen coordinates, in physical pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The two parts of WM_CLASS; both empty when the window has none.
struct WindowClass {
    std::string instance;
    std::string class_name;
};

// A connection to an X display with what a run reads and does there, as a user or a window
// manager would: find a program's windows, read their properties, close them with the standard
// WM_DELETE_WINDOW request, press keys and click (XTEST, as real input).
class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Display* display() const { return display_.get(); }

    // The mapped top-level windows whose _NET_WM_PID is `pid` (no override-redirect ones).
    std::vector<Window> windows_of(pid_t pid) const;
    // The first mapped window of `pid` whose title is `title` (any title when empty), waiting for it.
    std::optional<Window> wait_for_window(pid_t pid, std::string_view title,
                                          std::chrono::milliseconds timeout) const;

    // Re-checks `condition` after every X event and at least every 100 ms, until it holds or the
    // timeout passes; returns its last result.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;

    std::string title(Window window) const;         // _NET_WM_NAME, else WM_NAME
    WindowClass window_class(Window window) const;  // WM_CLASS
    WindowGeometry geometry(Window window) const;
    std::optional<Size> minimum_size(Window window) const;  // WM_NORMAL_HINTS
    // The number of 32-bit values in _NET_WM_ICON (0 when there is none).
    std::size_t icon_property_length(Window window) const;
    bool has_property(Window window, std::string_view name) const;
    bool viewable(Window window) const;  // false also for a window that no longer exists

    // The standard close request of a user: WM_PROTOCOLS / WM_DELETE_WINDOW.
    void close_as_user(Window window) const;
    // Gives the window the keyboard focus and presses and releases a key (for example XK_Escape).
    void press_key(Window window, unsigned long keysym) const;
    // Moves the pointer to a point of the window's client area and clicks the first button.
    void click(Window window, int x, int y) const;

    // The X atom of a name.
    Atom atom(std::string_view name) const;

private:
    struct CloseDisplay {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, CloseDisplay> display_;
};

}  // namespace pos::sandbox
