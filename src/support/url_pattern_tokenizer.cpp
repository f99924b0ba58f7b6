/*
 * Splits a URL pattern into tokens for the pattern parser. The UTF-8 input is decoded once into
 * code points with their byte offsets. One pass over them then emits a token for each special code
 * point, escape, ":name" or "(...)" group, and finishes with an end token whose value is empty.
 * Every token's index and value are byte slices of the input. A malformed piece either fails the
 * whole call with a message quoting the pattern (strict), or becomes an invalid-character token
 * that covers its first code point, with scanning resuming right after it (lenient).
 */
#include "support/url_pattern_tokenizer.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pos::support::urlpattern {
namespace {

// The input as code points, with the byte offset of each (and of the end) so that token values
// and indexes stay slices of the original text.
struct CodePoints {
    std::vector<char32_t> points;
    std::vector<std::size_t> offsets;

    // offsets gets one entry per code point plus a final one equal to text.size(). So offsets[i +
    // n] - offsets[i] is the byte length of n code points starting at i, and position size() still
    // has an offset. A malformed sequence becomes U+FFFD.
    explicit CodePoints(std::string_view text) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        std::int32_t at = 0;
        while (at < length) {
            offsets.push_back(static_cast<std::size_t>(at));
            UChar32 c = 0;
            U8_NEXT_OR_FFFD(bytes, at, length, c);
            points.push_back(static_cast<char32_t>(c));
        }
        offsets.push_back(text.size());
    }
    std::size_t size() const { return points.size(); }
};

bool is_ascii(char32_t c) { return c <= 0x7F; }

class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), cps_(input), policy_(policy) {}

    // Each branch must move index_ forward through add_token, or through error, which calls it.
    // The loop re-reads from index_, so a branch that added nothing would never advance.
    std::expected<std::vector<Token>, UrlPatternError> run() {
        const std::size_t length = cps_.size();
        while (index_ < length) {
            seek_and_get_next(index_);
            if (code_point_ == U'*') {
                add_token_with_default_position_and_length(TokenType::asterisk);
                continue;
            }
            if (code_point_ == U'+' || code_point_ == U'?') {
                add_token_with_default_position_and_length(TokenType::other_modifier);
                continue;
            }
            if (code_point_ == U'\\') {
                // A backslash as the last code point has nothing to escape; leniently it becomes
                // an invalid-character token holding just the backslash.
                if (index_ == length - 1) {
                    if (!error(next_index_, index_)) return fail("a pattern must not end with \"\\\"");
                    continue;
                }
                // The token's index is the backslash's offset (index_), but its value is only the
                // escaped code point. For "\:" the value is ":", and index_ moves two code points
                // on.
                const std::size_t escaped_index = next_index_;
                get_next();
                add_token_with_default_length(TokenType::escaped_character, next_index_, escaped_index);
                continue;
            }
            if (code_point_ == U'{') {
                add_token_with_default_position_and_length(TokenType::open);
                continue;
            }
            if (code_point_ == U'}') {
                add_token_with_default_position_and_length(TokenType::close);
                continue;
            }
            if (code_point_ == U':') {
                if (!name()) return fail("\":\" must be followed by a group name");
                continue;
            }
            if (code_point_ == U'(') {
                if (!regexp()) return fail(regexp_error_);
                continue;
            }
            add_token_with_default_position_and_length(TokenType::character);
        }
        // index_ equals the code point count here, so the end token's index is the input's byte
        // length and its value is empty.
        add_token_with_default_length(TokenType::end, index_, index_);
        return std::move(tokens_);
    }

private:
    std::unexpected<UrlPatternError> fail(std::string_view what) const {
        return std::unexpected(UrlPatternError{fmt::format("invalid pattern \"{}\": {}", input_, what)});
    }

    // Reads the code point at next_index_ and moves next_index_ past it; every caller checks the
    // bound first.
    void get_next() {
        code_point_ = cps_.points[next_index_];
        ++next_index_;
    }
    void seek_and_get_next(std::size_t index) {
        next_index_ = index;
        get_next();
    }

    // Records a token starting at index_ whose value spans value_length code points from
    // value_position, then moves index_ to next_position. The two positions differ for escapes,
    // names and groups, whose values leave out the leading "\", ":" or "(" and the closing ")".
    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        const std::size_t begin = cps_.offsets[value_position];
        const std::size_t end = cps_.offsets[value_position + value_length];
        tokens_.push_back(Token{type, cps_.offsets[index_], std::string(input_.substr(begin, end - begin))});
        index_ = next_position;
    }
    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }
    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index_, index_);
    }

    // False when the policy is strict (the caller reports the failure).
    bool error(std::size_t next_position, std::size_t value_position) {
        if (policy_ == TokenizePolicy::strict) return false;
        // Callers pass index_ as value_position and a next_position one code point further on, so
        // the invalid token holds only the offending character and scanning resumes right after
        // it.
        add_token_with_default_length(TokenType::invalid_character, next_position, value_position);
        return true;
    }

    // Takes the longest run of name code points after ":", judging the first as a start. For
    // ":id/x" the name token's value is "id" and index_ moves to "/".
    bool name() {
        std::size_t name_position = next_index_;
        const std::size_t name_start = name_position;
        while (name_position < cps_.size()) {
            seek_and_get_next(name_position);
            if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
            name_position = next_index_;
        }
        // name_position never falls below name_start, so this is the empty case: ":" at the end or
        // before a non-name code point.
        if (name_position <= name_start) return error(name_start, index_);
        add_token_with_default_length(TokenType::name, name_position, name_start);
        return true;
    }

    // Collects "(...)" as one token. Only ASCII is allowed inside, and every nested "(" must open a
    // non-capturing or look-around group ("(?").
    bool regexp() {
        // depth counts the open parentheses, starting at 1 for the group's own "("; an escaped
        // parenthesis is skipped with its backslash and never counts.
        const std::size_t length = cps_.size();
        std::size_t depth = 1;
        std::size_t regexp_position = next_index_;
        const std::size_t regexp_start = regexp_position;
        // The reason is kept for run to report, since error only returns false under the strict
        // policy; regexp_error_ always views a string literal.
        auto failed = [&](std::string_view why) {
            regexp_error_ = why;
            return error(regexp_start, index_);
        };
        while (regexp_position < length) {
            seek_and_get_next(regexp_position);
            if (!is_ascii(code_point_)) return failed("a regular expression group may hold only ASCII");
            // Only the group's first code point is checked for "?": "(?:a)" is refused, while
            // "(a(?:b))" passes.
            if (regexp_position == regexp_start && code_point_ == U'?') {
                return failed("a regular expression group must not start with \"?\"");
            }
            if (code_point_ == U'\\') {
                if (regexp_position == length - 1) return failed("a regular expression group ends in \"\\\"");
                get_next();
                if (!is_ascii(code_point_)) return failed("a regular expression group may hold only ASCII");
                regexp_position = next_index_;
                continue;
            }
            if (code_point_ == U')') {
                --depth;
                if (depth == 0) {
                    regexp_position = next_index_;
                    break;
                }
            } else if (code_point_ == U'(') {
                ++depth;
                if (regexp_position == length - 1) return failed("a regular expression group is not closed");
                // Peeks at the code point after a nested "(" and then restores next_index_, so the
                // "?" is scanned again as an ordinary character of the group.
                const std::size_t temporary_position = next_index_;
                get_next();
                if (code_point_ != U'?') {
                    return failed("a capturing group inside a regular expression group is not allowed");
                }
                next_index_ = temporary_position;
            }
            regexp_position = next_index_;
        }
        if (depth != 0) return failed("a regular expression group is not closed");
        // regexp_position lies just past the closing ")", so the value excludes it. For "(\d+)" at
        // the start, regexp_start is 1, regexp_position 5 and the length 3, giving "\d+".
        const std::size_t regexp_length = regexp_position - regexp_start - 1;
        if (regexp_length == 0) return failed("a regular expression group is empty");
        add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
        return true;
    }

    std::string_view input_;
    CodePoints cps_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
    std::string_view regexp_error_;
};

}  // namespace

std::expected<std::vector<Token>, UrlPatternError> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

// Besides the Unicode identifier properties, "$" and "_" may start a name, and "$", U+200C and
// U+200D may continue one.
bool is_valid_name_code_point(char32_t code_point, bool first) {
    const auto c = static_cast<UChar32>(code_point);
    if (first) return c == U'$' || c == U'_' || u_hasBinaryProperty(c, UCHAR_ID_START);
    return c == U'$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

// Decodes only the first sequence of the text.
std::optional<char32_t> first_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t at = 0;
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, at, static_cast<std::int32_t>(text.size()), c);
    return static_cast<char32_t>(c);
}

}  // namespace pos::support::urlpattern
