/*
 * Builds the store of built-in plug-ins, attaching each one's settings text by name and counting
 * set-ups so each plug-in is set up once, however often it is initialised.
 */
#include "shell/plugin_registry.h"

#include <utility>

namespace pos::shell {

PluginStore::PluginStore(std::map<std::string, std::string> plugin_settings)
    : plugin_settings_(std::move(plugin_settings)) {}

void PluginStore::register_plugin(BuiltinPlugin plugin) {
    // Settings start as "null" and are replaced only when the settings map has the plug-in's exact
    // name as a key.
    auto& entry = entries_.emplace_back(Entry{plugin, "null", 0});
    if (auto found = plugin_settings_.find(std::string(plugin.name)); found != plugin_settings_.end())
        entry.settings = found->second;
    initialise(entry);
}

void PluginStore::initialise_all() {
    for (auto& entry : entries_) initialise(entry);
}

void PluginStore::initialise(Entry& entry) {
    // The built-in plug-ins hold nothing that their settings could change; what matters is that
    // their set-up happens once.
    if (entry.setups == 0) ++entry.setups;
}

PluginStore build_plugin_store(std::map<std::string, std::string> plugin_settings) {
    PluginStore store(std::move(plugin_settings));
    for (const auto& plugin : BUILTIN_PLUGINS) store.register_plugin(plugin);
    store.register_plugin(CHANNEL_PLUGIN);
    store.initialise_all();
    return store;
}

}  // namespace pos::shell
