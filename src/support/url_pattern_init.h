#pragma once

#include <expected>

#include "support/url_pattern.h"

namespace pos::support::urlpattern {

// Whether a URLPatternInit holds pattern texts (kept as written, a base URL's parts escaped) or the
// parts of a URL to be matched (canonicalised, every part present).
enum class InitType { pattern, url };

// The standard's "process a URLPatternInit"; the defaults are null for patterns and "" for URLs.
std::expected<UrlPatternInit, UrlPatternError> process_init(const UrlPatternInit& init, InitType type);

}  // namespace pos::support::urlpattern
