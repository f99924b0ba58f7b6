#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "context/command_grant.h"
#include "support/url.h"

namespace pos::context {

// Compiles the text of a remote origin ("https://shop.example/*") into the URL pattern that calling
// addresses are matched against. A query, fragment or path the text leaves open (absent or empty,
// or a path of just "/") becomes "*", so that the text names an origin and every page under it.
// A host without a port stands for the default port only. The error is a sentence for the fatal
// start-up report.
std::expected<CallerOrigin::Remote, std::string> compile_origin_pattern(std::string_view text);

// Whether a calling address lies under a remote origin: every component of the address matches
// the pattern's as a whole. A failure while matching counts as no match.
bool origin_pattern_matches(const CallerOrigin::Remote& origin, const support::Url& address);

}  // namespace pos::context
