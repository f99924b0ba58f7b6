#pragma once

#include <span>
#include <string_view>

namespace pos::context {

// The commands of one of the framework's built-in plug-ins, as its manifest describes them. None
// of them is granted to any page; the manifests only describe them.
struct BuiltinPluginCommands {
    std::string_view manifest_key;               // "core:" followed by the plug-in's name
    std::span<const std::string_view> commands;  // every command of the plug-in
    std::span<const std::string_view> defaults;  // the commands its default set allows, in set order
};

// The nine plug-ins, in manifest-key order.
std::span<const BuiltinPluginCommands> builtin_plugin_commands();

// The plug-in manifest keys in the order in which the umbrella manifest "core" lists their
// default sets.
std::span<const std::string_view> core_default_set_order();

}  // namespace pos::context
