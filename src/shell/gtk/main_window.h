#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "context/icon_image.h"
#include "context/window_settings.h"
#include "shell/gtk/g_ref.h"
#include "shell/gtk/web_view_host.h"

namespace pos::shell::gtk {

// A top-level window made from its settings: title, inner size at creation, smallest size, place
// by the centring rule on the primary monitor, the window manager's own frame, the application
// icon. Drops of files land on the window's own handler, which hands their paths on and does nothing
// the user can see.
class MainWindow {
public:
    // Called once the window is destroyed (the user closed it); the object may be released then.
    using Closed = std::function<void(MainWindow&)>;

    MainWindow(const context::WindowSettings& settings, const std::optional<context::IconImage>& icon,
               Closed closed);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* window() const { return window_; }

    // Puts the web view into the window; it fills the window until the page closes it.
    void set_web_view(std::unique_ptr<WebViewHost> host) { web_view_ = std::move(host); }
    WebViewHost* web_view() const { return web_view_.get(); }

    // The paths of the files dropped on the window last. Nothing reads them: the page cannot listen
    // for the application's own drop notifications.
    const std::vector<std::filesystem::path>& dropped_paths() const { return dropped_paths_; }

private:
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint,
                                      guint, gpointer self);
    static void on_pinch_begin(GtkGesture* gesture, GdkEventSequence*, gpointer);

    void place(const context::WindowSettings& settings);
    void take_drops();

    GtkWindow* window_ = nullptr;  // owned by the toolkit's list of top-level windows
    GRef<GtkGesture> pinch_guard_;
    std::unique_ptr<WebViewHost> web_view_;
    std::vector<std::filesystem::path> dropped_paths_;
    Closed closed_;
};

}  // namespace pos::shell::gtk
