#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url_pattern.h"

namespace pos::support::urlpattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

// One piece of a parsed pattern string: fixed text, or one matching group with its fixed prefix
// and suffix, under a modifier.
struct Part {
    PartType type = PartType::fixed_text;
    std::string value;  // the fixed text, or the regular expression of a "regexp" part
    PartModifier modifier = PartModifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;

    bool operator==(const Part&) const = default;
};

// The standard's options struct: the segment delimiter and automatic prefix (each one ASCII
// character or empty), and case-insensitive matching.
struct PatternOptions {
    std::string delimiter;
    std::string prefix;
    bool ignore_case = false;
};

inline PatternOptions default_options() { return {}; }
inline PatternOptions hostname_options() { return {".", "", false}; }
inline PatternOptions pathname_options() { return {"/", "/", false}; }

// Validates and encodes a fixed piece of a pattern for its URL component.
using EncodingCallback = std::function<std::expected<std::string, UrlPatternError>(std::string_view)>;

// The standard's "parse a pattern string".
std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(std::string_view input,
                                                                       const PatternOptions& options,
                                                                       const EncodingCallback& encode);

// The standard's "generate a segment wildcard regexp" (in the standard's own regular-expression
// text, which is also how a custom group is recognised as a plain named group).
std::string segment_wildcard_regexp(const PatternOptions& options);

// The standard's "full wildcard regexp value".
inline constexpr std::string_view full_wildcard_regexp = ".*";

}  // namespace pos::support::urlpattern
