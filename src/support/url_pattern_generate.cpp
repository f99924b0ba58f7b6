/*
 * Turns a parsed part list back into text in two forms: generate_pattern_string rebuilds
 * normalised pattern syntax, and generate_regular_expression builds an anchored source for
 * std::regex along with the name and empty-capture flag of each group. Both walk the parts in
 * order. Each escapes fixed text with its own set of special characters and writes every group
 * from its prefix, name, expression, suffix and modifier. The pattern generator looks at the
 * neighbouring parts to decide where braces or a backslash are needed so the text parses back to
 * the same parts. The regexp generator gives each group part one capturing group, so names line up
 * with capture numbers.
 */
#include "support/url_pattern_generate.h"

#include "support/url_pattern_regexp.h"
#include "support/url_pattern_tokenizer.h"

namespace pos::support::urlpattern {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Gives the modifier's pattern character; none gives "", so callers can append the result
// unconditionally.
std::string_view modifier_text(PartModifier modifier) {
    switch (modifier) {
        case PartModifier::zero_or_more:
            return "*";
        case PartModifier::optional:
            return "?";
        case PartModifier::one_or_more:
            return "+";
        case PartModifier::none:
            break;
    }
    return "";
}

// Puts a backslash before every character found in specials; for example, "a.b" with '.' special
// gives "a\.b". The reserve is only a lower bound.
std::string escape_with_backslash(std::string_view input, std::string_view specials) {
    std::string result;
    result.reserve(input.size());
    for (const char c : input) {
        if (specials.find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

// True only when the text has a first code point and is_valid_name_code_point accepts it. That is,
// the text would run on into a preceding ":name".
bool starts_with_name_code_point(std::string_view text) {
    const auto first = first_code_point(text);
    return first.has_value() && is_valid_name_code_point(*first, false);
}

// The regular expression of a group part, in std::regex's grammar.
std::expected<std::string, UrlPatternError> group_regexp(const Part& part, const PatternOptions& options) {
    // A segment wildcard is a lazy run of non-delimiter characters; for example, delimiter "/"
    // gives "[^\/]+?". A regexp part is the only case that can fail, through translate_regexp.
    switch (part.type) {
        case PartType::segment_wildcard:
            if (options.delimiter.empty()) return std::string(R"([\s\S]+?)");
            return "[^" + escape_regexp_string(options.delimiter) + "]+?";
        case PartType::full_wildcard:
            return std::string(full_wildcard_regexp);
        case PartType::regexp:
            return translate_regexp(part.value);
        case PartType::fixed_text:
            break;
    }
    // Fixed text never reaches here from generate_regular_expression, which writes it before
    // calling.
    return std::string();
}

}  // namespace

std::string escape_regexp_string(std::string_view input) {
    return escape_with_backslash(input, R"(.+*?^${}()[]|/\)");
}

// Escapes what pattern syntax would read as groups, modifiers or escapes; for example, "a:b"
// becomes "a\:b".
std::string escape_pattern_string(std::string_view input) {
    return escape_with_backslash(input, R"(+*?:{}()\)");
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += '{';
            result += escape_pattern_string(part.value);
            result += '}';
            result += modifier_text(part.modifier);
            continue;
        }
        // A name starting with a digit is one the parser counted out for an unnamed group, so it
        // is not written back as ":name".
        const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name.front());
        // For example, under pathname options (prefix "/"), a part with prefix "-" must be written
        // "{-:id}", because a bare "-" is never taken as a prefix.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // ":name" followed by text that could continue the name needs braces to end it.
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == PartModifier::none && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            // With ":id" followed by fixed text "x", the output would reparse as ":idx". An
            // unnamed next group starts with "(" or "*", which right after ":name" would read as
            // this group's regexp or modifier.
            if (next->type == PartType::fixed_text) {
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                needs_grouping = !next->name.empty() && is_ascii_digit(next->name.front());
            }
        }
        // A group right after fixed text ending in the prefix character would take that character
        // as its own prefix when the text is parsed again.
        if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::fixed_text && !options.prefix.empty() && !previous->value.empty() &&
            previous->value.back() == options.prefix.front()) {
            // For example, fixed text "a/" followed by a prefixless ":id" is written "a/{:id}",
            // not "a/:id", which would parse with prefix "/".
            needs_grouping = true;
        }
        if (needs_grouping) result += '{';
        result += escape_pattern_string(part.prefix);
        if (custom_name) {
            result += ':';
            result += part.name;
        }
        if (part.type == PartType::regexp) {
            result += '(';
            result += part.value;
            result += ')';
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            result += '(';
            result += segment_wildcard_regexp(options);
            result += ')';
        } else if (part.type == PartType::full_wildcard) {
            // A bare "*" is used only where it cannot be read as the previous group's modifier.
            // Right after a group with no modifier, and with no braces or prefix to separate them,
            // "(.*)" is written instead.
            if (!custom_name &&
                (previous == nullptr || previous->type == PartType::fixed_text ||
                 previous->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
                result += '*';
            } else {
                result += '(';
                result += full_wildcard_regexp;
                result += ')';
            }
        }
        // A suffix such as "x" after ":id" would lengthen the name, so the backslash ends it.
        if (part.type == PartType::segment_wildcard && custom_name &&
            starts_with_name_code_point(part.suffix)) {
            result += '\\';
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += '}';
        result += modifier_text(part.modifier);
    }
    return result;
}

std::expected<RegularExpression, UrlPatternError> generate_regular_expression(const std::vector<Part>& parts,
                                                                              const PatternOptions& options) {
    RegularExpression result;
    std::string& out = result.source;
    out = "^";
    for (const Part& part : parts) {
        if (part.type == PartType::fixed_text) {
            if (part.modifier == PartModifier::none) {
                out += escape_regexp_string(part.value);
            } else {
                out += "(?:";
                out += escape_regexp_string(part.value);
                out += ')';
                out += modifier_text(part.modifier);
            }
            continue;
        }
        // Names are pushed in the same order as the capturing groups written below.
        result.names.push_back(part.name);
        auto regexp = group_regexp(part, options);
        if (!regexp) return std::unexpected(regexp.error());
        const std::string& value = *regexp;
        const bool repeating =
            part.modifier == PartModifier::zero_or_more || part.modifier == PartModifier::one_or_more;
        // Only the bare "(R)?" form gets true. Such a group capturing "" means it did not take
        // part in the match.
        if (part.prefix.empty() && part.suffix.empty()) {
            result.unmatched_when_empty.push_back(part.modifier == PartModifier::optional);
            if (!repeating) {
                out += '(' + value + ')';
                out += modifier_text(part.modifier);
            } else {
                // A repeated group captures all its repetitions at once; for example, "((?:R)*)".
                out += "((?:" + value + ')';
                out += modifier_text(part.modifier);
                out += ')';
            }
            continue;
        }
        result.unmatched_when_empty.push_back(false);
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (!repeating) {
            // For example, prefix "/" with a segment wildcard under "?" gives "(?:\/([^\/]+?))?".
            out += "(?:" + prefix + '(' + value + ')' + suffix + ')';
            out += modifier_text(part.modifier);
            continue;
        }
        // The first element has no prefix of its own, and the last no suffix.
        out += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix +
               ')';
        // For example, with prefix "/", "+" gives "(?:\/((?:R)(?:\/(?:R))*))", so "/a/b" captures
        // "a/b". The trailing "?" makes the whole thing optional for "*".
        if (part.modifier == PartModifier::zero_or_more) out += '?';
    }
    out += '$';
    return result;
}

}  // namespace pos::support::urlpattern
