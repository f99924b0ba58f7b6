#pragma once

#include <cstdint>
#include <string_view>

#include "commands/command_reply.h"
#include "context/asset_request.h"

namespace pos::shell::bridge {

// The answers of the request route. Each carries Access-Control-Allow-Origin "*" and
// Access-Control-Expose-Headers naming Bridge-Response as its last headers, so that a page of any
// origin may read it.

// The answer to OPTIONS: 200, empty, Access-Control-Allow-Headers "*".
context::AssetResponse options_answer();

// An answer of the bridge itself (405, 500): text/plain.
context::AssetResponse plain_text_answer(std::uint16_t status, std::string_view text);

// A command's reply: 200, Bridge-Response "ok" or "error", the value as JSON or raw bytes.
context::AssetResponse reply_answer(commands::CommandReply reply);

}  // namespace pos::shell::bridge
