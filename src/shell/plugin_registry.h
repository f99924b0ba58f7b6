#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pos::shell {

// What a built-in plug-in contributes to every page. The scripts themselves come with the page
// scripts and run in this order after the bridge's own.
enum class PageScriptRole {
    none,
    path,    // the path separator and delimiter inside the bridge's plug-in namespace
    event,   // removal of an event listener that the page registered through the bridge
    window,  // the drag-region handling of the window plug-in
};

struct BuiltinPlugin {
    std::string_view name;
    PageScriptRole script;
};

// The built-in plug-ins in registration order.
inline constexpr std::array<BuiltinPlugin, 8> BUILTIN_PLUGINS{{
    {"path", PageScriptRole::path},
    {"event", PageScriptRole::event},
    {"window", PageScriptRole::window},
    {"webview", PageScriptRole::none},
    {"app", PageScriptRole::none},
    {"resources", PageScriptRole::none},
    {"image", PageScriptRole::none},
    {"menu", PageScriptRole::none},
}};

// Registered after the managed records exist: it serves the page's fetch of large channel payloads.
inline constexpr BuiltinPlugin CHANNEL_PLUGIN{"channel", PageScriptRole::none};

// The application's plug-ins in registration order, each with its section of the configuration's
// plug-in settings (JSON text, "null" when the configuration has none). A plug-in's own set-up runs
// at its first initialisation only, so a later pass over the whole store sets up nothing twice.
class PluginStore {
public:
    struct Entry {
        BuiltinPlugin plugin;
        std::string settings;
        int setups = 0;
    };

    explicit PluginStore(std::map<std::string, std::string> plugin_settings);

    // Registers and initialises one plug-in.
    void register_plugin(BuiltinPlugin plugin);
    // Initialises every registered plug-in once more, in registration order.
    void initialise_all();

    const std::vector<Entry>& entries() const { return entries_; }

private:
    void initialise(Entry& entry);

    std::map<std::string, std::string> plugin_settings_;
    std::vector<Entry> entries_;
};

// The store as the application is built: the built-in plug-ins, then the channel plug-in, then the
// final pass over all of them.
PluginStore build_plugin_store(std::map<std::string, std::string> plugin_settings);

}  // namespace pos::shell
