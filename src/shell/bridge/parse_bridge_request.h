#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "commands/body_text.h"
#include "commands/command_call.h"
#include "context/asset_request.h"
#include "shell/bridge/bridge_call.h"

namespace pos::shell::bridge {

// How a request's body is to be read, by its Content-Type.
enum class BodyKind { raw, json };

struct ParsedRequest {
    BridgeCall call;
    BodyKind body_kind = BodyKind::raw;
};

// Reads the headers of a POST of the request route as a call, checking in this order: the command
// name from the path, the Content-Type, the call key, the Origin, the two callback numbers, then
// whether the body's type is one the bridge reads. The first failure gives the text that the
// page's call is rejected with. The body itself is read apart (read_request_body), once the call
// has been admitted.
std::expected<ParsedRequest, std::string> parse_bridge_request(const context::AssetRequest& request);

// The argument body of a request: raw bytes as they are, JSON as its value (an empty body is an
// empty object), or the JSON reader's message when the body is not JSON.
std::expected<commands::ArgumentBody, std::string> read_request_body(BodyKind kind, commands::BodyText body,
                                                                     const commands::JsonReader& reader);

}  // namespace pos::shell::bridge
