/*
 * Turns the headers of a request-route POST into a BridgeCall, together with how its body is to be
 * read. The body itself is read later by read_request_body, using the BodyKind chosen here.
 * parse_bridge_request fills the call one field at a time and returns on the first header that is
 * missing or malformed. text_header and callback_header supply the error texts for those failures.
 */
#include "shell/bridge/parse_bridge_request.h"

#include <fmt/format.h>

#include <string_view>

#include "commands/json_body.h"
#include "shell/bridge/header_values.h"
#include "shell/bridge/media_type.h"
#include "support/percent_encoding.h"
#include "support/text.h"

namespace pos::shell::bridge {
namespace {

// The header names, as the page script sends them.
constexpr std::string_view CONTENT_TYPE = "Content-Type";
constexpr std::string_view CALL_KEY = "Bridge-Call-Key";
constexpr std::string_view ORIGIN = "Origin";
constexpr std::string_view CALLBACK = "Bridge-Callback";
constexpr std::string_view ERROR = "Bridge-Error";

// These constants are compared with == against the parsed Content-Type, and that comparison
// includes the parameters. So "application/json; charset=utf-8" matches neither and is rejected as
// not implemented.
const MediaType OCTET_STREAM{"application", "octet-stream", {}};
const MediaType JSON{"application", "json", {}};

std::string missing_header(std::string_view name) { return fmt::format("missing {} header", name); }

// Only one leading slash is removed, and the rest is percent-decoded and then decoded lossily as
// UTF-8. For example, the path "/a%20b" gives "a b". An address that does not parse gives an empty
// name, not an error.
std::string command_name(std::string_view address) {
    const auto url = support::Url::parse(address);
    if (!url) return {};
    std::string path = url->pathname();
    std::string_view name = path;
    if (name.starts_with('/')) name.remove_prefix(1);
    return support::decode_utf8_lossy(support::percent_decode(name));
}

// A header that is present but not text gets its own message, distinct from the message for a
// missing header.
std::expected<std::string_view, std::string> text_header(const context::HttpHeaders& headers,
                                                         std::string_view name) {
    const auto value = find_header(headers, name);
    if (!value) return std::unexpected(missing_header(name));
    if (!is_header_text(*value))
        return std::unexpected(fmt::format("{} header value must be a string", name));
    return *value;
}

// "12" gives 12. For the Bridge-Callback header, a value of "abc" gives "Bridge-Callback header
// value must be a numeric string". A missing header keeps text_header's message.
std::expected<std::uint32_t, std::string> callback_header(const context::HttpHeaders& headers,
                                                          std::string_view name) {
    const auto text = text_header(headers, name);
    if (!text) return std::unexpected(text.error());
    const auto number = parse_decimal_u32(*text);
    if (!number) return std::unexpected(fmt::format("{} header value must be a numeric string", name));
    return *number;
}

}  // namespace

std::expected<ParsedRequest, std::string> parse_bridge_request(const context::AssetRequest& request) {
    ParsedRequest parsed;
    BridgeCall& call = parsed.call;
    call.command = command_name(request.address);

    // A Content-Type that is absent, or not text, defaults to octet-stream, so the body is read
    // raw. One that is present but does not parse rejects the call at once.
    MediaType content_type = OCTET_STREAM;
    if (const auto value = find_header(request.headers, CONTENT_TYPE); value && is_header_text(*value)) {
        auto media_type = parse_media_type(*value);
        if (!media_type) return std::unexpected("unknown content type");
        content_type = std::move(*media_type);
    }

    const auto key = text_header(request.headers, CALL_KEY);
    if (!key) return std::unexpected(key.error());
    call.call_key = std::string(*key);

    const auto origin = text_header(request.headers, ORIGIN);
    if (!origin) return std::unexpected(origin.error());
    // The calling address comes from the Origin header, not from the request's own address.
    auto calling_address = support::Url::parse(*origin);
    if (!calling_address) return std::unexpected("Origin header is not a valid URL");
    call.calling_address = std::move(*calling_address);

    const auto success = callback_header(request.headers, CALLBACK);
    if (!success) return std::unexpected(success.error());
    const auto error = callback_header(request.headers, ERROR);
    if (!error) return std::unexpected(error.error());
    call.success_callback = *success;
    call.error_callback = *error;

    // The type is judged only here, after the key, the Origin and the callbacks. So a request with
    // an unsupported type and a missing key reports the missing key.
    if (content_type == OCTET_STREAM) {
        parsed.body_kind = BodyKind::raw;
    } else if (content_type == JSON) {
        parsed.body_kind = BodyKind::json;
    } else {
        return std::unexpected(fmt::format("content type {} is not implemented", content_type.text()));
    }
    // Every request header is kept on the call, including the bridge's own.
    call.headers = request.headers;
    call.remembered = true;
    return parsed;
}

std::expected<commands::ArgumentBody, std::string> read_request_body(BodyKind kind, commands::BodyText body,
                                                                     const commands::JsonReader& reader) {
    if (kind == BodyKind::raw) {
        const std::string_view bytes = body.view();
        // Raw bodies are copied byte for byte, with no size check at this point.
        return commands::raw_body(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    // An empty JSON body is read as the text "{}", so the command gets an empty object.
    auto json = body.empty() ? commands::read_json_body(std::string_view("{}"), reader)
                             : commands::read_json_body(std::move(body), reader);
    if (!json) return std::unexpected(std::move(json.error()));
    return commands::ArgumentBody(std::move(*json));
}

}  // namespace pos::shell::bridge
