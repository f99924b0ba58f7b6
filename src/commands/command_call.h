#pragma once

#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/command_responder.h"
#include "context/command_grant.h"

namespace pos::commands {

// The JSON reader that indexes argument bodies. Whoever builds calls keeps one and hands it to
// every call it builds, so the index of a large body reuses the memory of the one before instead of
// claiming (and faulting in) tens of megabytes anew on every call. Calls are read one at a time, so
// one reader serves them all; a call without one gets a reader of its own.
using JsonReader = std::shared_ptr<simdjson::ondemand::parser>;

inline JsonReader make_json_reader() { return std::make_shared<simdjson::ondemand::parser>(); }

// An argument body that is one JSON value, kept as its text. Whoever builds the call has already
// checked that the text is JSON; the padding lets the reader scan it without copying.
struct JsonBody {
    simdjson::padded_string text;
    JsonReader reader;
};

// An argument body that is a byte buffer the page sent as it stands.
struct RawBody {
    std::vector<std::uint8_t> bytes;
};

using ArgumentBody = std::variant<JsonBody, RawBody>;

inline ArgumentBody json_body(std::string_view text, JsonReader reader = nullptr) {
    return JsonBody{simdjson::padded_string(text), std::move(reader)};
}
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

using context::MatchedGrants;

// One call of the page. Whoever handles it takes it over whole: it either answers it through the
// responder or drops it unanswered.
struct CommandCall {
    CommandRequest request;
    CommandResponder responder;
    MatchedGrants matched_grants;
};

}  // namespace pos::commands
