#pragma once

#include <gtk/gtk.h>

#include "shell/window_geometry.h"

namespace pos::shell::gtk {

// The primary monitor as the placement needs it: its work area (the screen less the panels that the
// desktop reserves) in device pixels, and its scale factor.
struct PrimaryMonitor {
    PhysicalRect work_area;
    double scale = 1;
};

PrimaryMonitor primary_monitor(GdkDisplay* display);

// The frame that the window manager will put around this realized, not yet shown window: asked
// for before the window is mapped where the window manager offers that, read from the frame
// extents it publishes. Zero where no window manager says (none runs, or not an X11 display).
FrameSize expected_frame(GtkWidget* window);

}  // namespace pos::shell::gtk
