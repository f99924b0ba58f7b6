/*
 * Holds, as constant tables, the command names of each built-in plug-in, how long a leading run of
 * each list its default set allows, and the order in which the umbrella manifest lists the
 * plug-ins' default sets. Both functions return spans over static arrays, so callers get views
 * that stay valid for the whole run. build_manifests reads PLUGINS to make one manifest per
 * plug-in and CORE_DEFAULT_SET_ORDER to fill the "core" default set. Nothing checks that the two
 * lists name the same plug-ins.
 */
#include "context/builtin_plugin_commands.h"

#include <cstddef>

namespace pos::context {
namespace {

using Names = std::string_view;

// The queries come first in the lists of plug-ins whose default set holds only those.
constexpr Names APP_COMMANDS[] = {
    "query_app_version",
    "query_app_name",
    "query_runtime_version",
    "query_app_identifier",
    "query_default_icon",
    "query_bundle_kind",
    "query_app_theme",
    "query_data_store_ids",
    "show_app",
    "hide_app",
    "focus_app",
    "change_app_theme",
    "change_dock_visibility",
    "remove_data_store",
    "exit_app",
    "restart_app",
};
// Every event command is in the default set.
constexpr Names EVENT_COMMANDS[] = {"listen_event", "unlisten_event", "emit_event", "emit_event_to"};

// Five commands, all in the default set.
constexpr Names IMAGE_COMMANDS[] = {
    "create_image", "load_image_bytes", "load_image_file", "query_image_rgba", "query_image_size",
};

// All 22 menu commands, the ones that change menus included, are in the default set.
constexpr Names MENU_COMMANDS[] = {
    "create_menu_item",
    "append_menu_item",
    "prepend_menu_item",
    "insert_menu_item",
    "remove_menu_item",
    "remove_menu_item_at",
    "list_menu_items",
    "find_menu_item",
    "query_menu_item_at",
    "popup_menu",
    "install_app_menu",
    "install_window_menu",
    "query_menu_item_text",
    "change_menu_item_text",
    "query_menu_item_enabled",
    "change_menu_item_enabled",
    "query_menu_item_checked",
    "change_menu_item_checked",
    "change_menu_item_accelerator",
    "change_menu_item_icon",
    "mark_windows_submenu",
    "mark_help_submenu",
};

// All eight path commands are allowed by default.
constexpr Names PATH_COMMANDS[] = {
    "resolve_directory", "resolve_path",    "normalise_path",  "join_paths",
    "query_dir_name",    "query_extension", "query_base_name", "query_is_absolute",
};

// A one-command plug-in whose default set allows that command.
constexpr Names RESOURCES_COMMANDS[] = {"release_resource"};

// Twelve commands, every one allowed by the default set, the ones that change the tray included.
constexpr Names TRAY_COMMANDS[] = {
    "create_tray_icon",
    "find_tray_icon",
    "remove_tray_icon",
    "change_tray_icon",
    "change_tray_menu",
    "change_tray_tooltip",
    "change_tray_title",
    "change_tray_visible",
    "change_tray_template_mode",
    "change_tray_icon_folder",
    "change_tray_menu_on_left_click",
    "query_tray_rect",
};

// The first four entries are the only queries, and the default set allows just those four.
constexpr Names WEBVIEW_COMMANDS[] = {
    "query_all_webviews",     "query_webview_address",
    "query_webview_position", "query_webview_size",
    "open_webview",           "open_webview_window",
    "close_webview",          "change_webview_position",
    "change_webview_size",    "change_webview_focus",
    "change_webview_zoom",    "change_webview_background_colour",
    "hide_webview",           "show_webview",
    "reparent_webview",       "clear_browsing_data",
    "toggle_devtools",        "auto_resize_webview",
};
// The first 28 entries, up to query_is_skipping_taskbar, are the queries; open_window begins the
// commands that change something. Moving or adding a query means changing the count in PLUGINS.
constexpr Names WINDOW_COMMANDS[] = {
    "query_all_windows",
    "query_title",
    "query_scale_factor",
    "query_inner_position",
    "query_outer_position",
    "query_inner_size",
    "query_outer_size",
    "query_is_fullscreen",
    "query_is_minimized",
    "query_is_maximized",
    "query_is_focused",
    "query_is_decorated",
    "query_is_resizable",
    "query_is_maximizable",
    "query_is_minimizable",
    "query_is_closable",
    "query_is_visible",
    "query_is_enabled",
    "query_is_always_on_top",
    "query_theme",
    "query_current_monitor",
    "query_primary_monitor",
    "query_monitor_at_point",
    "query_all_monitors",
    "query_cursor_position",
    "query_work_area",
    "query_is_shadowed",
    "query_is_skipping_taskbar",
    "open_window",
    "close_window",
    "destroy_window",
    "show_window",
    "hide_window",
    "maximize_window",
    "unmaximize_window",
    "toggle_maximize",
    "minimize_window",
    "unminimize_window",
    "request_user_attention",
    "start_window_drag",
    "start_window_resize_drag",
    "move_to_center",
    "change_title",
    "change_inner_size",
    "change_min_size",
    "change_max_size",
    "change_size_constraints",
    "change_size_increments",
    "change_position",
    "change_fullscreen",
    "change_simple_fullscreen",
    "change_resizable",
    "change_maximizable",
    "change_minimizable",
    "change_closable",
    "change_decorated",
    "change_shadow",
    "change_always_on_top",
    "change_always_on_bottom",
    "change_visible_on_all_workspaces",
    "change_content_protected",
    "change_skip_taskbar",
    "change_focus",
    "change_focusable",
    "change_enabled",
    "change_icon",
    "change_theme",
    "change_background_colour",
    "change_badge_count",
    "change_badge_label",
    "change_overlay_icon",
    "change_progress_bar",
    "change_title_bar_style",
    "change_effects",
    "change_cursor_icon",
    "change_cursor_position",
    "change_cursor_visible",
    "change_cursor_grab",
    "change_ignore_cursor_events",
};

// Each default set allows a leading run of its plug-in's list: the read-only queries where a
// plug-in also has commands that change something, every command otherwise.
constexpr std::span<const Names> first(std::span<const Names> commands, std::size_t count) {
    // span::first needs count to be no more than the list's length; a larger count is undefined
    // behaviour, not a shorter set.
    return commands.first(count);
}

// Each entry is key, all commands, default commands; passing the whole array as defaults allows
// everything. The app list's first 8 entries run from query_app_version to query_data_store_ids.
// Reordering a list changes which commands a first() count covers.
constexpr BuiltinPluginCommands PLUGINS[] = {
    {"core:app", APP_COMMANDS, first(APP_COMMANDS, 8)},
    {"core:event", EVENT_COMMANDS, EVENT_COMMANDS},
    {"core:image", IMAGE_COMMANDS, IMAGE_COMMANDS},
    {"core:menu", MENU_COMMANDS, MENU_COMMANDS},
    {"core:path", PATH_COMMANDS, PATH_COMMANDS},
    {"core:resources", RESOURCES_COMMANDS, RESOURCES_COMMANDS},
    {"core:tray", TRAY_COMMANDS, TRAY_COMMANDS},
    {"core:webview", WEBVIEW_COMMANDS, first(WEBVIEW_COMMANDS, 4)},
    {"core:window", WINDOW_COMMANDS, first(WINDOW_COMMANDS, 28)},
};

// The same nine keys as PLUGINS in another order, which becomes the order of the "core" default
// set's entries.
constexpr Names CORE_DEFAULT_SET_ORDER[] = {
    "core:path",  "core:event",     "core:window", "core:webview", "core:app",
    "core:image", "core:resources", "core:menu",   "core:tray",
};

}  // namespace

// The array converts to a span of its nine entries.
std::span<const BuiltinPluginCommands> builtin_plugin_commands() { return PLUGINS; }

std::span<const std::string_view> core_default_set_order() { return CORE_DEFAULT_SET_ORDER; }

}  // namespace pos::context
