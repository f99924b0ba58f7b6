#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/command_call.h"

namespace pos::commands {

// Takes `text` as a call's JSON argument body when it is one JSON text (RFC 8259), or gives the JSON
// reader's message saying why it is not. Every caller that receives a body from outside (the
// bridge's two routes, the call-command tool) checks it here, so they all accept exactly what the
// argument reader can read. The reader, when given, indexes the body later and is shared by calls.
std::expected<JsonBody, std::string> read_json_body(std::string_view text, JsonReader reader = nullptr);

}  // namespace pos::commands
