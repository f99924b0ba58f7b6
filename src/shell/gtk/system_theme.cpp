#include "shell/gtk/system_theme.h"

#include <string>

namespace pos::shell::gtk {
namespace {

constexpr const char* INTERFACE_SCHEMA = "org.gnome.desktop.interface";
constexpr const char* COLOR_SCHEME_KEY = "color-scheme";
constexpr const char* A11Y_SCHEMA = "org.gnome.desktop.a11y.interface";
constexpr const char* HIGH_CONTRAST_KEY = "high-contrast";

// The desktop's settings of this schema when it has the key; looked up first, because asking
// GSettings for a schema or key that is not installed aborts the program.
GRef<GSettings> settings_with_key(const char* schema_id, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return {};
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schema_id, TRUE);
    if (!schema) return {};
    const bool has_key = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    return has_key ? GRef<GSettings>::adopt(g_settings_new(schema_id)) : GRef<GSettings>{};
}

std::string string_setting(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

}  // namespace

SystemTheme::SystemTheme()
    : interface_settings_(settings_with_key(INTERFACE_SCHEMA, COLOR_SCHEME_KEY)),
      a11y_settings_(settings_with_key(A11Y_SCHEMA, HIGH_CONTRAST_KEY)),
      toolkit_(gtk_settings_get_default()) {
    if (toolkit_) {
        gboolean prefer_dark = FALSE;
        g_object_get(toolkit_, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
        user_prefers_dark_ = prefer_dark;
        user_theme_name_ = toolkit_theme_name();
        g_signal_connect(toolkit_, "notify::gtk-application-prefer-dark-theme",
                         G_CALLBACK(on_toolkit_changed), this);
        g_signal_connect(toolkit_, "notify::gtk-theme-name", G_CALLBACK(on_toolkit_changed), this);
    }
    if (interface_settings_)
        g_signal_connect(interface_settings_.get(), "changed::color-scheme", G_CALLBACK(on_settings_changed),
                         this);
    if (a11y_settings_)
        g_signal_connect(a11y_settings_.get(), "changed::high-contrast", G_CALLBACK(on_settings_changed),
                         this);
    update();
}

SystemTheme::~SystemTheme() {
    if (toolkit_) g_signal_handlers_disconnect_by_data(toolkit_, this);
    if (interface_settings_) g_signal_handlers_disconnect_by_data(interface_settings_.get(), this);
    if (a11y_settings_) g_signal_handlers_disconnect_by_data(a11y_settings_.get(), this);
}

ThemeSignals SystemTheme::read_signals() const {
    ThemeSignals signals;
    if (interface_settings_)
        signals.color_scheme = string_setting(interface_settings_.get(), COLOR_SCHEME_KEY);
    signals.prefer_dark_theme = user_prefers_dark_;
    signals.theme_name = user_theme_name_;
    if (a11y_settings_)
        signals.high_contrast = g_settings_get_boolean(a11y_settings_.get(), HIGH_CONTRAST_KEY);
    return signals;
}

void SystemTheme::update() {
    // Applied even when unchanged: the toolkit's value may have been changed under us.
    apply(system_theme(read_signals()));
}

std::string SystemTheme::toolkit_theme_name() const {
    gchar* theme_name = nullptr;
    g_object_get(toolkit_, "gtk-theme-name", &theme_name, nullptr);
    std::string name = theme_name ? theme_name : "";
    g_free(theme_name);
    return name;
}

void SystemTheme::apply(context::Theme theme) {
    if (!toolkit_) return;
    const bool dark = theme == context::Theme::dark;
    apply_theme_name(dark ? std::nullopt : light_theme_for(user_theme_name_));
    gboolean now = FALSE;
    g_object_get(toolkit_, "gtk-application-prefer-dark-theme", &now, nullptr);
    if (static_cast<bool>(now) == dark) return;
    // Our own write is not the user's preference; the notification it causes is ignored below.
    applying_ = true;
    g_object_set(toolkit_, "gtk-application-prefer-dark-theme", static_cast<gboolean>(dark), nullptr);
    applying_ = false;
}

void SystemTheme::apply_theme_name(const std::optional<std::string>& replacement) {
    if (replacement) {
        if (replacing_theme_name_ && toolkit_theme_name() == *replacement) return;
        applying_ = true;
        g_object_set(toolkit_, "gtk-theme-name", replacement->c_str(), nullptr);
        applying_ = false;
        replacing_theme_name_ = true;
        return;
    }
    if (!replacing_theme_name_) return;
    // Back to the user's theme as the desktop gives it now; it may have changed in the meantime,
    // unseen, because the application's own value outranks the desktop's.
    applying_ = true;
    gtk_settings_reset_property(toolkit_, "gtk-theme-name");
    applying_ = false;
    replacing_theme_name_ = false;
    user_theme_name_ = toolkit_theme_name();
}

void SystemTheme::on_settings_changed(GSettings*, const gchar*, gpointer self) {
    static_cast<SystemTheme*>(self)->update();
}

void SystemTheme::on_toolkit_changed(GObject* object, GParamSpec* spec, gpointer data) {
    auto* self = static_cast<SystemTheme*>(data);
    if (self->applying_) return;
    if (g_strcmp0(g_param_spec_get_name(spec), "gtk-application-prefer-dark-theme") == 0) {
        gboolean prefer_dark = FALSE;
        g_object_get(object, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
        self->user_prefers_dark_ = prefer_dark;
    } else if (!self->replacing_theme_name_) {
        // While the light counterpart stands in, the name is the application's own, not the user's.
        self->user_theme_name_ = self->toolkit_theme_name();
    }
    self->update();
}

}  // namespace pos::shell::gtk
