#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/command_responder.h"
#include "context/command_grant.h"

namespace pos::commands {

// An argument body that is one JSON value, kept as its text. Whoever builds the call has already
// checked that the text is JSON; the padding lets the reader scan it without copying.
struct JsonBody {
    simdjson::padded_string text;
};

// An argument body that is a byte buffer the page sent as it stands.
struct RawBody {
    std::vector<std::uint8_t> bytes;
};

using ArgumentBody = std::variant<JsonBody, RawBody>;

inline ArgumentBody json_body(std::string_view text) { return JsonBody{simdjson::padded_string(text)}; }
inline ArgumentBody raw_body(std::vector<std::uint8_t> bytes) { return RawBody{std::move(bytes)}; }

// The call's header lines, in the order they came.
using CallHeaders = std::vector<std::pair<std::string, std::string>>;

struct CommandRequest {
    // Exactly as the page named the command.
    std::string command;
    ArgumentBody body;
    std::string webview_label;
    // Neither the dispatcher nor the commands look at these.
    CallHeaders headers;
};

// The grants that admitted a call; absent when admission did not record any.
using MatchedGrants = std::optional<std::vector<context::CommandGrant>>;

// One call of the page. Whoever handles it takes it over whole: it either answers it through the
// responder or drops it unanswered.
struct CommandCall {
    CommandRequest request;
    CommandResponder responder;
    MatchedGrants matched_grants;
};

}  // namespace pos::commands
