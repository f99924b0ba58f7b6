#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/url.h"

namespace pos::support {

// A host as the URL parser stores it: its kind and its serialisation (IPv6 in brackets).
struct ParsedHost {
    Url::HostKind kind = Url::HostKind::none;
    std::string serialized;
};

// The URL Standard's host parser on UTF-8 text; is_opaque is set for a URL that is not special.
std::optional<ParsedHost> parse_host_record(std::string_view input, bool is_opaque);

}  // namespace pos::support
