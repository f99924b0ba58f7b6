#pragma once

#include <expected>
#include <string_view>

#include "support/url_pattern.h"

namespace pos::support::urlpattern {

// The standard's "parse a constructor string": splits a pattern text such as
// "https://*.example.com/:path*" into its components.
std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input);

}  // namespace pos::support::urlpattern
