#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>

#include "context/window_settings.h"
#include "shell/gtk/g_ref.h"
#include "shell/theme_choice.h"

namespace pos::shell::gtk {

// Follows the desktop's light or dark setting for the whole application: the desktop's
// colour-scheme key when it has one, else the toolkit's own dark preference and theme name; high
// contrast keeps light. The result is applied as the toolkit's dark-variant preference, which the
// window's frame hint and every web view's preferred colour scheme follow.
class SystemTheme {
public:
    explicit SystemTheme(std::function<void(context::Theme)> on_change = {});
    ~SystemTheme();
    SystemTheme(const SystemTheme&) = delete;
    SystemTheme& operator=(const SystemTheme&) = delete;

    context::Theme current() const { return current_; }

private:
    static void on_settings_changed(GSettings*, const gchar*, gpointer self);
    static void on_toolkit_changed(GObject*, GParamSpec*, gpointer self);

    ThemeSignals read_signals() const;
    void update();
    void apply(context::Theme theme);

    GRef<GSettings> interface_settings_;  // absent when the desktop has no colour-scheme key
    GRef<GSettings> a11y_settings_;       // absent when the desktop has no high-contrast key
    GtkSettings* toolkit_ = nullptr;      // owned by the toolkit for the display's life
    bool user_prefers_dark_ = false;
    bool applying_ = false;
    context::Theme current_ = context::Theme::light;
    std::function<void(context::Theme)> on_change_;
};

}  // namespace pos::shell::gtk
