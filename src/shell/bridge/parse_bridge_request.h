#pragma once

#include <expected>
#include <string>

#include "commands/command_call.h"
#include "context/asset_request.h"
#include "shell/bridge/bridge_call.h"

namespace pos::shell::bridge {

// Reads a POST of the request route as a call, checking in this order: the command name from the
// path, the Content-Type, the call key, the Origin, the two callback numbers, then the body by its
// type. The first failure gives the text that the page's call is rejected with.
std::expected<BridgeCall, std::string> parse_bridge_request(const context::AssetRequest& request,
                                                            const commands::JsonReader& reader);

}  // namespace pos::shell::bridge
