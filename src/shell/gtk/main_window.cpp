/*
 * Creates a top-level toolkit window from its settings and tells the owner when the window is
 * destroyed. The destroy handler clears the window pointer and drops the web view before calling
 * back, so a destructor that runs afterwards makes no toolkit calls. A destructor that runs first
 * disconnects the handlers, so destroying the window does not call back into a released object.
 */
#include "shell/gtk/main_window.h"

#include <cmath>
#include <utility>

#include "shell/gtk/screen_facts.h"
#include "shell/window_geometry.h"

namespace pos::shell::gtk {
namespace {

GRef<GdkPixbuf> icon_pixbuf(const context::IconImage& icon) {
    // Each pixel takes four bytes, so a 32 by 32 icon needs exactly 4096 bytes; any other length,
    // or a side of zero, gives no icon.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return {};
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    auto pixbuf = GRef<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    // The pixel buffer keeps its own reference to the bytes, so this one is released.
    g_bytes_unref(bytes);
    return pixbuf;
}

// The toolkit takes sizes in its own pixels, which its scale factor turns into device pixels.
int toolkit_length(std::uint32_t physical, double scale) {
    // Example: 1001 device pixels at scale 2 give 500.5, which is rounded to 501.
    return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

void set_size_limits(GtkWindow* window, const context::WindowSettings& settings) {
    GdkGeometry geometry{};
    int hints = 0;
    // A minimum given for only one side leaves the other side's minimum at 0.
    if (settings.min_width || settings.min_height) {
        geometry.min_width = static_cast<int>(std::lround(settings.min_width.value_or(0)));
        geometry.min_height = static_cast<int>(std::lround(settings.min_height.value_or(0)));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_width || settings.max_height) {
        // An unset maximum side gets G_MAXINT16 as its bound.
        geometry.max_width = static_cast<int>(std::lround(settings.max_width.value_or(G_MAXINT16)));
        geometry.max_height = static_cast<int>(std::lround(settings.max_height.value_or(G_MAXINT16)));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

}  // namespace

MainWindow::MainWindow(const context::WindowSettings& settings, const std::optional<context::IconImage>& icon,
                       Closed closed)
    : closed_(std::move(closed)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, settings.title.c_str());
    gtk_window_set_resizable(window_, settings.resizable);
    gtk_window_set_decorated(window_, settings.decorations);
    gtk_window_set_skip_taskbar_hint(window_, settings.skip_taskbar);
    if (icon) {
        if (auto pixbuf = icon_pixbuf(*icon)) gtk_window_set_icon(window_, pixbuf.get());
    }
    set_size_limits(window_, settings);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    take_drops();

    // Two-finger pinches never reach the web view, so the page cannot be scaled by touch.
    pinch_guard_ = GRef<GtkGesture>::adopt(gtk_gesture_zoom_new(GTK_WIDGET(window_)));
    // In the capture phase the window sees a touch sequence before the web view inside it does.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch_guard_.get()), GTK_PHASE_CAPTURE);
    g_signal_connect(pinch_guard_.get(), "begin", G_CALLBACK(on_pinch_begin), nullptr);

    place(settings);
    if (settings.visible) gtk_widget_show(GTK_WIDGET(window_));
    if (settings.visible && settings.focus) gtk_window_present(window_);
}

MainWindow::~MainWindow() {
    // The web view goes first, while the window that holds it still exists.
    web_view_.reset();
    if (!window_) return;
    // Disconnected first, so destroying the window does not run on_destroy for this object.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::place(const context::WindowSettings& settings) {
    const PrimaryMonitor monitor = primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
    const PhysicalSize inner = physical_inner_size(settings.width, settings.height, monitor.scale);
    // The inner size is worked out in device pixels for the primary monitor's scale, then given to
    // the toolkit in its own pixels.
    gtk_window_set_default_size(window_, toolkit_length(inner.width, monitor.scale),
                                toolkit_length(inner.height, monitor.scale));

    std::optional<LogicalPoint> position;
    if (settings.center) {
        // The window must exist on the display before the window manager can say how large its
        // frame will be; it is not shown yet.
        gtk_widget_realize(GTK_WIDGET(window_));
        const FrameSize frame = expected_frame(GTK_WIDGET(window_));
        position = logical_position(centred_position(inner, frame, monitor.work_area), monitor.scale);
    } else if (settings.x && settings.y) {
        position = LogicalPoint{*settings.x, *settings.y};
    }
    // Our own placement, never the toolkit's centring, which would pull a window that does not fit
    // back onto the screen.
    if (position)
        gtk_window_move(window_, static_cast<int>(std::lround(position->x)),
                        static_cast<int>(std::lround(position->y)));
}

void MainWindow::take_drops() {
    // The toolkit handles the highlighting and the reply to the drop itself, so the handler only
    // has to read the data.
    gtk_drag_dest_set(GTK_WIDGET(window_), GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(GTK_WIDGET(window_));
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
}

void MainWindow::on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint,
                                       guint, gpointer self) {
    std::vector<std::filesystem::path> paths;
    // Data that is not a URI list gives no array, and then nothing is collected.
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        // A URI that names no local file yields no file name and is skipped.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    // Each drop replaces the paths of the drop before it.
    static_cast<MainWindow*>(self)->dropped_paths_ = std::move(paths);
}

void MainWindow::on_pinch_begin(GtkGesture* gesture, GdkEventSequence*, gpointer) {
    // Claiming the sequence as soon as it begins keeps it from every other handler.
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // The toolkit is already destroying the window; clearing the pointer keeps the destructor from
    // destroying it a second time.
    g_signal_handlers_disconnect_by_data(self->window_, self);
    self->window_ = nullptr;
    self->web_view_.reset();
    self->closed_(*self);  // may release this object
}

}  // namespace pos::shell::gtk
