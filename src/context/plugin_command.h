#pragma once

#include <optional>
#include <string_view>

namespace pos::context {

// Names of the framework's built-in plug-in commands are written "plugin:" + plug-in + "|" +
// command; no command of the program can have such a name.
inline constexpr std::string_view PLUGIN_COMMAND_PREFIX = "plugin:";

// The bridge's own command that hands a parked answer to the page. It lies in the plug-in name
// space, so no program command can take its name, and it is admitted from every page.
inline constexpr std::string_view CHANNEL_FETCH_COMMAND = "plugin:bridge|fetch_channel";

struct PluginCommandName {
    std::string_view plugin;   // up to the first "|", or the whole rest when there is none
    std::string_view command;  // after that "|" up to a next one; empty when there is none
};

// The plug-in and command a name addresses, or nothing for a name of the program (the empty name
// included).
std::optional<PluginCommandName> parse_plugin_command(std::string_view name);

}  // namespace pos::context
