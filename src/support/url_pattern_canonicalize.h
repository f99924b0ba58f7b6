#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/url_pattern.h"

// The standard's encoding callbacks: each runs a fixed piece of a pattern, or a component of a
// URLPatternInit being matched, through the URL parser, so that a pattern is written the way the
// parser writes URLs (percent-encoded, lower-case host, IDNA, no default port...). A piece the
// parser rejects is an error.
namespace pos::support::urlpattern {

using Canonical = std::expected<std::string, UrlPatternError>;

Canonical canonicalize_protocol(std::string_view value);
Canonical canonicalize_username(std::string_view value);
Canonical canonicalize_password(std::string_view value);
Canonical canonicalize_hostname(std::string_view value);
Canonical canonicalize_ipv6_hostname(std::string_view value);
// Without a protocol the port is not compared with any default port.
Canonical canonicalize_port(std::string_view value, std::optional<std::string_view> protocol = std::nullopt);
Canonical canonicalize_pathname(std::string_view value);
Canonical canonicalize_opaque_pathname(std::string_view value);
Canonical canonicalize_search(std::string_view value);
Canonical canonicalize_hash(std::string_view value);

}  // namespace pos::support::urlpattern
