#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "support/url_pattern_parser.h"

namespace pos::support::urlpattern {

// The standard's "escape a regexp string" and "escape a pattern string".
std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

// The standard's "generate a pattern string": the normalised text of a part list.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// The standard's "generate a regular expression and name list", written for std::regex's
// ECMAScript grammar: custom groups pass through translate_regexp, and a segment wildcard without
// a delimiter, "[^]" in the standard's text, is written "[\s\S]".
struct RegularExpression {
    std::string source;
    std::vector<std::string> names;  // the name of each capturing group, in order
    // Per group: it has the form "(R)?". ECMAScript rejects an optional iteration that matches
    // nothing, so such a group that captured "" did not take part in the match.
    std::vector<bool> unmatched_when_empty;
};
std::expected<RegularExpression, UrlPatternError> generate_regular_expression(const std::vector<Part>& parts,
                                                                              const PatternOptions& options);

}  // namespace pos::support::urlpattern
