#include "commands/json_body.h"

#include <utility>

namespace pos::commands {

std::expected<JsonBody, std::string> read_json_body(std::string_view text, JsonReader reader) {
    simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    if (auto error = parser.parse(padded).error()) return std::unexpected(simdjson::error_message(error));
    return JsonBody{std::move(padded), std::move(reader)};
}

}  // namespace pos::commands
