/*
 * Answers the channel plug-in's fetch command from the web view's parked answers and leaves every
 * other command to the caller. fetch_channel takes the parked value out of storage, so a second
 * fetch of the same id is rejected with "data not found".
 */
#include "shell/bridge/run_builtin_plugin.h"

#include <utility>

#include "shell/bridge/header_values.h"

namespace pos::shell::bridge {
namespace {

constexpr std::string_view CHANNEL_ID_HEADER = "Bridge-Channel-Id";

commands::CommandReply fetch_channel(const commands::CallHeaders& headers, ParkedAnswers& parked) {
    const auto header = find_header(headers, CHANNEL_ID_HEADER);
    const auto id = header ? parse_decimal_u32(*header) : std::nullopt;
    // A missing header and a non-numeric one get the same rejection.
    if (!id) return commands::CommandReply::rejection("missing channel id header");
    auto value = parked.take(*id);
    if (!value) return commands::CommandReply::rejection("data not found");
    return {commands::CommandReply::Success{std::move(*value)}};
}

}  // namespace

bool run_builtin_plugin(const context::PluginCommandName& name, commands::CommandCall& call,
                        ParkedAnswers& parked) {
    const auto channel = context::parse_plugin_command(context::CHANNEL_FETCH_COMMAND);
    // The plugin and command parts of the given name are compared against the parsed
    // CHANNEL_FETCH_COMMAND. Any mismatch returns false before the call's responder is touched.
    if (name.plugin != channel->plugin || name.command != channel->command) return false;
    commands::send_reply(std::move(call.responder), fetch_channel(call.request.headers, parked));
    return true;
}

}  // namespace pos::shell::bridge
