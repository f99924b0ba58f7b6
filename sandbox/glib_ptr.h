/*
 * Deleters that let std::unique_ptr own one GLib reference and drop it with the matching call:
 * g_object_unref for any GObject type, and the specific unref or free for main contexts, main
 * loops and errors.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace pos::sandbox {

// Owners of GLib references, released with the matching unref.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GMainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace pos::sandbox
