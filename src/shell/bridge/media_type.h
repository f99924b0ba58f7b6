#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pos::shell::bridge {

// A media type as a Content-Type header gives it: type "/" subtype, then parameters, each
// `name=value` after a semicolon. Type, subtype and parameter names are kept in lower case (they
// are case-insensitive); values as written, quotes included.
struct MediaType {
    std::string type;
    std::string subtype;
    std::vector<std::pair<std::string, std::string>> parameters;

    bool operator==(const MediaType&) const = default;
    // "type/subtype", then "; name=value" for each parameter.
    std::string text() const;
};

// Nothing when the text is not a media type.
std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace pos::shell::bridge
