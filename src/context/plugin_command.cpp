/*
 * Splits a plug-in command name such as "plugin:bridge|fetch_channel" into "bridge" and
 * "fetch_channel"; both views point into the caller's string.
 */
#include "context/plugin_command.h"

namespace pos::context {

std::optional<PluginCommandName> parse_plugin_command(std::string_view name) {
    if (!name.starts_with(PLUGIN_COMMAND_PREFIX)) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(PLUGIN_COMMAND_PREFIX.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) {
        return PluginCommandName{.plugin = rest, .command = {}};
    }
    const std::string_view after = rest.substr(bar + 1);
    // A later bar ends the command: "plugin:a|b|c" gives plug-in "a" and command "b".
    return PluginCommandName{.plugin = rest.substr(0, bar), .command = after.substr(0, after.find('|'))};
}

}  // namespace pos::context
