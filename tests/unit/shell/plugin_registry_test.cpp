/*
 * Builds the plugin store from a map of settings sections and checks the order of its entries,
 * which plugins add page scripts, and what settings and set-up count each entry ends with.
 */
#include "shell/plugin_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pos::shell {
namespace {

// Collects the plugin names in the order the store keeps its entries.
std::vector<std::string> names(const PluginStore& store) {
    std::vector<std::string> out;
    for (const auto& entry : store.entries()) out.emplace_back(entry.plugin.name);
    return out;
}

TEST(PluginStore, HoldsTheBuiltInPluginsInRegistrationOrderThenTheChannel) {
    // An empty map still yields every built-in plugin, with the channel last.
    const auto store = build_plugin_store({});
    EXPECT_EQ(names(store), (std::vector<std::string>{"path", "event", "window", "webview", "app",
                                                      "resources", "image", "menu", "channel"}));
}

TEST(PluginStore, OnlyPathEventAndWindowContributePageScriptsInThatOrder) {
    std::vector<PageScriptRole> roles;
    const auto store = build_plugin_store({});
    for (const auto& entry : store.entries())
        if (entry.plugin.script != PageScriptRole::none) roles.push_back(entry.plugin.script);
    EXPECT_EQ(roles, (std::vector{PageScriptRole::path, PageScriptRole::event, PageScriptRole::window}));
}

// Only the plugin named in the map gets its section; every other entry holds the text null, and
// each entry's setups counter must read exactly 1.
TEST(PluginStore, GivesEachPluginItsSettingsSectionOrNullAndSetsItUpOnce) {
    const auto store = build_plugin_store({{"window", R"({"x":1})"}});
    for (const auto& entry : store.entries()) {
        EXPECT_EQ(entry.settings, entry.plugin.name == "window" ? R"({"x":1})" : "null") << entry.plugin.name;
        // Registered, then initialised again by the final pass: its own set-up ran once.
        EXPECT_EQ(entry.setups, 1) << entry.plugin.name;
    }
}

}  // namespace
}  // namespace pos::shell
