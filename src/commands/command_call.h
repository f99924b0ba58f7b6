#pragma once

#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/body_text.h"
#include "commands/command_responder.h"
#include "commands/payload.h"
#include "context/command_grant.h"

namespace pos::commands {

// The JSON reader that indexes argument bodies. Whoever builds calls keeps one and hands it to
// every call it builds, so the index of a large body reuses the memory of the one before instead of
// claiming (and faulting in) tens of megabytes anew on every call. Calls are read one at a time, so
// one reader serves them all; a call without one gets a reader of its own.
using JsonReader = std::shared_ptr<simdjson::ondemand::parser>;

inline JsonReader make_json_reader() { return std::make_shared<simdjson::ondemand::parser>(); }

// A byte array of a JSON body that the body's check read whole on its way: where its "[" stands in
// the text, and its bytes.
struct ReadByteArray {
    std::size_t at = 0;
    Payload bytes;
};

// An argument body that is one JSON value, kept as its text. Whoever builds the call has already
// checked that the text is JSON (read_json_body); the padding lets the reader scan it without
// copying. The check hands on the long byte arrays it read (in the order of the text), so that the
// argument reader takes a `data` array without reading it a second time.
struct JsonBody {
    BodyText text;
    JsonReader reader;
    std::vector<ReadByteArray> byte_arrays;
};

// An argument body that is a byte buffer the page sent as it stands.
struct RawBody {
    std::vector<std::uint8_t> bytes;
};

using ArgumentBody = std::variant<JsonBody, RawBody>;

inline ArgumentBody json_body(std::string_view text, JsonReader reader = nullptr) {
    return JsonBody{BodyText(text), std::move(reader), {}};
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
