#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "context/window_settings.h"
#include "shell/gtk/g_ref.h"
#include "shell/theme_choice.h"

namespace pos::shell::gtk {

// Follows the desktop's light or dark setting for the whole application: the desktop's
// colour-scheme key when it states a preference, else the user's own dark preference and theme
// name for the toolkit; high contrast keeps light. The result is applied as the toolkit's
// dark-variant preference, which the window's frame hint and every web view's preferred colour
// scheme follow; a light result over a toolkit theme that is dark by name draws with that theme's
// light counterpart, since the web engine takes such a theme for dark whatever the preference.
class SystemTheme {
public:
    SystemTheme();
    ~SystemTheme();
    SystemTheme(const SystemTheme&) = delete;
    SystemTheme& operator=(const SystemTheme&) = delete;

private:
    static void on_settings_changed(GSettings*, const gchar*, gpointer self);
    static void on_toolkit_changed(GObject*, GParamSpec*, gpointer self);

    ThemeSignals read_signals() const;
    void update();
    void apply(context::Theme theme);
    void apply_theme_name(const std::optional<std::string>& replacement);
    std::string toolkit_theme_name() const;

    GRef<GSettings> interface_settings_;  // absent when the desktop has no colour-scheme key
    GRef<GSettings> a11y_settings_;       // absent when the desktop has no high-contrast key
    GtkSettings* toolkit_ = nullptr;      // owned by the toolkit for the display's life
    // The user's own values, which the application's writes above hide from the toolkit settings.
    bool user_prefers_dark_ = false;
    std::string user_theme_name_;
    bool replacing_theme_name_ = false;  // the light counterpart stands in for the user's theme
    bool applying_ = false;
};

}  // namespace pos::shell::gtk
