#pragma once

#include <expected>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/url_pattern.h"
#include "support/url_pattern_parser.h"

namespace pos::support::urlpattern {

// One compiled component of a URL pattern: its normalised pattern text and its matcher.
//
// Matching uses std::regex with libstdc++'s breadth-first executor (the __polynomial option):
// its time grows with the input's length times the expression's size and its stack use does not
// grow with the input at all, where the default depth-first executor recurses once per matched
// character and overflows the stack on a long path. The matcher works on bytes; every input it
// is given is an ASCII URL component (see translate_regexp).
class Component {
public:
    // The standard's "compile a component".
    static std::expected<Component, UrlPatternError> compile(std::string_view input,
                                                             const EncodingCallback& encode,
                                                             const PatternOptions& options);

    const std::string& pattern_string() const { return pattern_string_; }
    bool has_regexp_groups() const { return has_regexp_groups_; }

    // RegExpBuiltinExec and "create a component match result": the groups when the whole input
    // matches. An input the matcher cannot take (not ASCII) or a matcher failure is no match.
    std::optional<UrlPatternComponentResult> match(std::string_view input) const;
    bool matches(std::string_view input) const;

private:
    Component() = default;

    std::string pattern_string_;
    std::regex regex_;
    std::vector<std::string> names_;
    std::vector<bool> unmatched_when_empty_;
    bool has_regexp_groups_ = false;
};

// The standard's "protocol component matches a special scheme".
bool protocol_component_matches_special_scheme(const Component& protocol);

}  // namespace pos::support::urlpattern
