/*
 * Compiles one component's pattern text into a matcher and runs it. parse_pattern_string splits
 * the text into parts and passes fixed text through the encoding callback.
 * generate_regular_expression turns those parts into a regular-expression source, with one name
 * per capture group, and that source becomes a std::regex. match maps the capture groups of a
 * whole-input match to those names, while matches only answers yes or no.
 */
#include "support/url_pattern_component.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "support/url_pattern_generate.h"

namespace pos::support::urlpattern {
namespace {

// A byte above 0x7F, as in any multi-byte UTF-8 character, makes the text non-ASCII; match and
// matches then report no match without running the regex.
bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

}  // namespace

std::expected<Component, UrlPatternError> Component::compile(std::string_view input,
                                                             const EncodingCallback& encode,
                                                             const PatternOptions& options) {
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts) return std::unexpected(parts.error());
    auto expression = generate_regular_expression(*parts, options);
    if (!expression) return std::unexpected(expression.error());

    Component component;
    auto flags = std::regex::ECMAScript | std::regex_constants::__polynomial;
    // icase is added only when ignore_case is set, and it then applies to the whole component.
    if (options.ignore_case) flags |= std::regex::icase;
    try {
        // A source that std::regex refuses becomes the component's compile error, and the message
        // quotes the pattern text as it was given.
        component.regex_ = std::regex(expression->source, flags);
    } catch (const std::regex_error& e) {
        return std::unexpected(UrlPatternError{fmt::format(
            "invalid pattern \"{}\": its regular expression does not compile ({})", input, e.what())});
    }
    // names_ and unmatched_when_empty_ run in parallel: entry i describes capture group i + 1.
    component.names_ = std::move(expression->names);
    component.unmatched_when_empty_ = std::move(expression->unmatched_when_empty);
    component.pattern_string_ = generate_pattern_string(*parts, options);
    component.has_regexp_groups_ =
        std::ranges::any_of(*parts, [](const Part& part) { return part.type == PartType::regexp; });
    return component;
}

std::optional<UrlPatternComponentResult> Component::match(std::string_view input) const {
    if (!is_ascii(input)) return std::nullopt;
    std::match_results<std::string_view::const_iterator> found;
    try {
        // Only a match of the whole input counts; a match of a substring alone is a failure.
        if (!std::regex_match(input.begin(), input.end(), found, regex_)) return std::nullopt;
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
    UrlPatternComponentResult result{std::string(input), {}};
    // Capture groups numbered past names_.size() are not reported. With names {"id"}, group 1
    // fills groups["id"].
    for (std::size_t group = 1; group < found.size() && group <= names_.size(); ++group) {
        const auto& sub = found[group];
        std::optional<std::string> value;
        // A group that took part but matched zero characters is reported as having no value when
        // its flag is set, rather than as an empty text.
        if (sub.matched && !(sub.length() == 0 && unmatched_when_empty_[group - 1])) value = sub.str();
        result.groups[names_[group - 1]] = std::move(value);
    }
    return result;
}

bool Component::matches(std::string_view input) const {
    if (!is_ascii(input)) return false;
    try {
        return std::regex_match(input.begin(), input.end(), regex_);
    } catch (const std::regex_error&) {
        return false;
    }
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
    // The protocol pattern is tried against each of these scheme names in turn, and any one whole
    // match is enough.
    static constexpr std::array<std::string_view, 6> special_schemes{"ftp",   "file", "http",
                                                                     "https", "ws",   "wss"};
    return std::ranges::any_of(special_schemes,
                               [&](std::string_view scheme) { return protocol.matches(scheme); });
}

}  // namespace pos::support::urlpattern
