/*
 * Turns a pattern string into a list of Parts. It tokenizes strictly, then walks the tokens with a
 * cursor, gathering adjacent fixed characters in a pending buffer. That buffer is flushed as one
 * encoded fixed-text part before each group and at the end. Groups come in two shapes: a bare
 * name, regexp or asterisk with an optional automatic prefix character, and a brace group with
 * prefix and suffix text. Both shapes go through add_part, which recognises wildcards, numbers
 * unnamed groups, rejects duplicate names and encodes prefix and suffix through the callback.
 * Syntax and encoding failures come back as UrlPatternError.
 */
#include "support/url_pattern_parser.h"

#include <fmt/format.h>

#include "support/url_pattern_generate.h"
#include "support/url_pattern_tokenizer.h"

namespace pos::support::urlpattern {
namespace {

using Result = std::expected<void, UrlPatternError>;

// run does not reset index_, parts_ or the numeric name counter, so each instance serves one
// parse, as parse_pattern_string uses it.
class PatternParser {
public:
    // The options and callback are held by reference and must outlive the parser. The segment
    // wildcard text is built once for the comparisons in add_part.
    PatternParser(std::string_view input, const PatternOptions& options, const EncodingCallback& encode)
        : input_(input),
          options_(options),
          encode_(encode),
          segment_wildcard_(segment_wildcard_regexp(options)) {}

    std::expected<std::vector<Part>, UrlPatternError> run() {
        auto tokens = tokenize(input_, TokenizePolicy::strict);
        if (!tokens) return std::unexpected(tokens.error());
        tokens_ = std::move(*tokens);
        // try_consume reads tokens_[index_] without a bounds check. The loop stays in range only
        // while the list ends with an end token, which is consumed last.
        while (index_ < tokens_.size()) {
            // <prefix char><name><regexp><modifier>, each optional.
            const Token* char_token = try_consume(TokenType::character);
            const Token* name_token = try_consume(TokenType::name);
            const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard != nullptr) {
                std::string prefix = char_token != nullptr ? char_token->value : std::string();
                // Only the option's prefix character becomes a group prefix. Under pathname
                // options, "/:id" gives prefix "/", while in "-:id" the "-" joins the fixed text.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                // The pending text is flushed before the group so the parts keep their order.
                if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
                    return std::unexpected(added.error());
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !added) {
                    return std::unexpected(added.error());
                }
                continue;
            }
            // A character not followed by a group, or an escaped character, is plain fixed text.
            const Token* fixed_token = char_token;
            if (fixed_token == nullptr) fixed_token = try_consume(TokenType::escaped_character);
            if (fixed_token != nullptr) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            // <open><prefix text><name><regexp><suffix text><close><modifier>.
            if (try_consume(TokenType::open) != nullptr) {
                // Both prefix and suffix may be empty; add_part decides what the brace group
                // amounts to.
                std::string prefix = consume_text();
                name_token = try_consume(TokenType::name);
                regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                std::string suffix = consume_text();
                if (try_consume(TokenType::close) == nullptr) return fail("a \"{\" group is not closed");
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !added) {
                    return std::unexpected(added.error());
                }
                continue;
            }
            // Anything else, such as a stray ")" or a leading modifier, is an error unless it is
            // the end token.
            if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
                return std::unexpected(added.error());
            if (try_consume(TokenType::end) == nullptr) return fail(unexpected_token_text());
        }
        return std::move(parts_);
    }

private:
    // Returning std::unexpected lets callers return the result directly from both Result and the
    // part-list type.
    std::unexpected<UrlPatternError> fail(std::string_view what) const {
        return std::unexpected(UrlPatternError{fmt::format("invalid pattern \"{}\": {}", input_, what)});
    }

    std::string unexpected_token_text() const {
        const Token& token = tokens_[index_];
        return fmt::format("unexpected \"{}\" at offset {}", token.value, token.index);
    }

    // The pointer stays valid because tokens_ is not changed after run fills it.
    const Token* try_consume(TokenType type) {
        const Token& next = tokens_[index_];
        if (next.type != type) return nullptr;
        ++index_;
        return &next;
    }

    // An asterisk after a group is its "*" modifier.
    const Token* try_consume_modifier() {
        if (const Token* token = try_consume(TokenType::other_modifier)) return token;
        return try_consume(TokenType::asterisk);
    }

    // An asterisk is a full wildcard only when no name came before it. In ":path*" it is left for
    // try_consume_modifier, giving a named segment wildcard under "*".
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::regexp);
        if (name_token == nullptr && token == nullptr) token = try_consume(TokenType::asterisk);
        return token;
    }

    // Gathers a brace group's prefix or suffix text up to the first token that is neither kind of
    // character.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (token == nullptr) token = try_consume(TokenType::escaped_character);
            if (token == nullptr) break;
            result += token->value;
        }
        return result;
    }

    std::expected<std::string, UrlPatternError> encode(std::string_view text) const { return encode_(text); }

    // The whole run of fixed text is encoded once. If encoding fails, the buffer is kept and the
    // error is passed on.
    Result maybe_add_part_from_pending_fixed_value() {
        if (pending_fixed_value_.empty()) return {};
        auto encoded = encode(pending_fixed_value_);
        if (!encoded) return std::unexpected(encoded.error());
        pending_fixed_value_.clear();
        parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, {}, {}, {}});
        return {};
    }

    // Any other token text gives none.
    static PartModifier modifier_of(const Token* token) {
        if (token == nullptr) return PartModifier::none;
        if (token->value == "?") return PartModifier::optional;
        if (token->value == "*") return PartModifier::zero_or_more;
        if (token->value == "+") return PartModifier::one_or_more;
        return PartModifier::none;
    }

    // A linear scan over the parts so far.
    bool is_duplicate_name(std::string_view name) const {
        for (const Part& part : parts_) {
            if (part.name == name) return true;
        }
        return false;
    }

    // Called with the pieces of either group shape; a null token means that piece was absent.
    Result add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                    const std::string& suffix, const Token* modifier_token) {
        const PartModifier modifier = modifier_of(modifier_token);
        // For example, "a{b}c" yields the single fixed part "abc".
        if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == PartModifier::none) {
            // A plain "{text}" joins the fixed text around it.
            pending_fixed_value_ += prefix;
            return {};
        }
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return added;
        if (name_token == nullptr && regexp_or_wildcard == nullptr) {
            // "{text}?": fixed text under a modifier cannot merge with its neighbours.
            if (prefix.empty()) return {};
            // For example, "{b}?" becomes fixed text "b" under optional. "{}?" adds nothing.
            auto encoded = encode(prefix);
            if (!encoded) return std::unexpected(encoded.error());
            parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
            return {};
        }
        std::string regexp_value;
        // No regexp means a segment wildcard; an asterisk means ".*".
        if (regexp_or_wildcard == nullptr) {
            regexp_value = segment_wildcard_;
        } else if (regexp_or_wildcard->type == TokenType::asterisk) {
            regexp_value = full_wildcard_regexp;
        } else {
            regexp_value = regexp_or_wildcard->value;
        }
        // A custom group spelling out a wildcard is that wildcard.
        PartType type = PartType::regexp;
        // A custom group equal to the wildcard text is stored as the wildcard itself. Under
        // pathname options, ":id([^\/]+?)" becomes a segment wildcard, and "(.*)" a full wildcard,
        // each with an empty value.
        if (regexp_value == segment_wildcard_) {
            type = PartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp) {
            type = PartType::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token != nullptr) {
            name = name_token->value;
        } else {
            // Unnamed groups are named "0", "1" and so on, in the order they are added.
            name = std::to_string(next_numeric_name_);
            ++next_numeric_name_;
        }
        // Names are checked before the prefix and suffix are encoded.
        if (is_duplicate_name(name)) return fail(fmt::format("the group name \"{}\" is used twice", name));
        auto encoded_prefix = encode(prefix);
        if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
        auto encoded_suffix = encode(suffix);
        if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
        parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                              std::move(*encoded_prefix), std::move(*encoded_suffix)});
        return {};
    }

    // Views the caller's text, which must outlive the parser.
    std::string_view input_;
    const PatternOptions& options_;
    const EncodingCallback& encode_;
    std::string segment_wildcard_;
    std::vector<Token> tokens_;
    std::vector<Part> parts_;
    // Fixed characters not yet turned into a part.
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    // The next number for an unnamed group.
    std::size_t next_numeric_name_ = 0;
};

}  // namespace

std::expected<std::vector<Part>, UrlPatternError> parse_pattern_string(std::string_view input,
                                                                       const PatternOptions& options,
                                                                       const EncodingCallback& encode) {
    return PatternParser(input, options, encode).run();
}

// Always writes "[^...]+?", so an empty delimiter gives "[^]+?". This is the text a custom group
// must match to be taken as a segment wildcard.
std::string segment_wildcard_regexp(const PatternOptions& options) {
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

}  // namespace pos::support::urlpattern
