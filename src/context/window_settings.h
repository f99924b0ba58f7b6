#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/url.h"

namespace pos::context {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// A parsed address; two are equal when their serialisations are.
struct Address {
    support::Url url;

    bool operator==(const Address& other) const { return url.href() == other.url.href(); }
};

// Where a web view starts: an address outside the application, or a path among its own assets.
struct WebviewUrl {
    struct External {
        Address address;
        bool operator==(const External&) const = default;
    };
    struct App {
        std::filesystem::path path;
        bool operator==(const App&) const = default;
    };

    std::variant<External, App> value;

    bool operator==(const WebviewUrl&) const = default;
};

// How far a window keeps from the edges of the screen's work area, in logical pixels.
struct OverflowMargin {
    double width = 0;
    double height = 0;
    bool operator==(const OverflowMargin&) const = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct RgbaColor {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const RgbaColor&) const = default;
};

// Effects drawn behind a window, for platforms that offer them.
struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<RgbaColor> color;
    bool operator==(const WindowEffects&) const = default;
};

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluent_overlay };

// One window's settings, one member per window-configuration key in the record's order. Each
// member starts at the value the window gets when the configuration does not name the key; sizes
// are in logical pixels.
struct WindowSettings {
    std::string label = std::string(MAIN_WINDOW_LABEL);
    bool create = true;
    WebviewUrl url{WebviewUrl::App{"index.html"}};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<std::variant<bool, OverflowMargin>> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    bool no_redirection_bitmap = false;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Address> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<RgbaColor> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::filesystem::path> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
    bool limit_navigations_to_app_bound_domains = false;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;

    bool operator==(const WindowSettings&) const = default;
};

// The settings of the window "main": it opens the store at this address.
WindowSettings main_window_settings(support::Url start_page);

// The origin of a web view's start address ("https://shop.example"), fixed when the web view is
// created; a start among the application's own assets has the asset origin.
std::string window_origin(const WebviewUrl& start);

}  // namespace pos::context
