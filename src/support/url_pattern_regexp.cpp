/*
 * Checks the body of a custom group and rewrites it for std::regex's ECMAScript grammar. It uses a
 * recursive-descent reader over disjunctions, alternatives, terms, atoms and quantifiers,
 * appending its output to out_ as it goes. Literal characters other than ASCII letters and digits
 * are written as \xHH escapes, and classes are rebuilt member by member. Non-ASCII input,
 * capturing groups, look-behind, named groups, back-references, property escapes and class set
 * operations are rejected. Only the first error recorded is reported: invalid for malformed text
 * and unsupported for features this matcher lacks.
 */
#include "support/url_pattern_regexp.h"

#include <fmt/format.h>

#include <optional>

namespace pos::support::urlpattern {
namespace {

// The characters that may follow a backslash as themselves outside a class, '/' aside.
constexpr std::string_view syntax_characters = R"(^$\.*+?()[]{}|)";
// Characters that must be escaped to stand for themselves inside a class.
constexpr std::string_view class_set_syntax_characters = R"(()[]{}/-\|)";
// Punctuators that may be escaped inside a class to stand for themselves.
constexpr std::string_view class_set_reserved_punctuators = "&-!#%,:;<=>@`~";
// Punctuators that may not appear twice in a row in a class.
constexpr std::string_view class_set_double_punctuators = "&!#$%*+,.:;<=>?@^`~";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Callers check is_hex_digit first; anything else falls to the uppercase branch.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// One code point as std::regex reads it back, whatever its meaning in a pattern or a class.
std::string literal(char32_t c) {
    // For example, 'a' stays "a", '.' becomes "\x2E", and a newline becomes "\x0A". Callers pass
    // only values up to 0x7F, so the char casts keep the value.
    if (is_digit(static_cast<char>(c)) || is_ascii_letter(static_cast<char>(c))) {
        return std::string(1, static_cast<char>(c));
    }
    return fmt::format("\\x{:02X}", static_cast<unsigned>(c));
}

class Translator {
public:
    explicit Translator(std::string_view source) : source_(source) {}

    // The ASCII check comes first, so every character read later lies in 0 to 0x7F.
    std::expected<std::string, UrlPatternError> run() {
        for (const char c : source_) {
            if (static_cast<unsigned char>(c) > 0x7F)
                return std::unexpected(error("it holds a byte beyond ASCII"));
        }
        // Each false return below has recorded error_ first, so value() is set here.
        if (!disjunction()) return std::unexpected(error_.value());
        if (!at_end()) {
            // Only an unmatched ")" stops a top-level disjunction early.
            return std::unexpected(error("it has an unmatched \")\""));
        }
        return std::move(out_);
    }

private:
    bool at_end() const { return pos_ >= source_.size(); }
    // Past the end this gives '\0', which a NUL in the source also gives; callers that care also
    // test at_end().
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : '\0';
    }
    // True when at least count characters remain from pos_.
    bool has(std::size_t count) const { return pos_ + count <= source_.size(); }
    bool looking_at(std::string_view text) const { return source_.substr(pos_).starts_with(text); }

    UrlPatternError error(std::string_view why) const {
        return UrlPatternError{fmt::format("invalid regular expression \"{}\": {}", source_, why)};
    }
    // Returns false so a failure can be passed straight up, while keeping the first message.
    bool invalid(std::string_view why) {
        if (!error_) error_ = error(why);
        return false;
    }
    bool unsupported(std::string_view feature) {
        if (!error_) {
            error_ = UrlPatternError{fmt::format(
                "regular expression \"{}\" uses {}, which this matcher does not support", source_, feature)};
        }
        return false;
    }

    // Each "|" is copied as it is.
    bool disjunction() {
        if (!alternative()) return false;
        while (peek() == '|' && !at_end()) {
            ++pos_;
            out_ += '|';
            if (!alternative()) return false;
        }
        return true;
    }

    // An alternative may be empty; for example, "a|" is accepted.
    bool alternative() {
        while (!at_end() && peek() != '|' && peek() != ')') {
            if (!term()) return false;
        }
        return true;
    }

    bool term() {
        const char c = peek();
        // "^", "$", "\b" and "\B" are copied unchanged and may not be quantified.
        if (c == '^' || c == '$') {
            out_ += c;
            ++pos_;
            return no_quantifier_after_assertion();
        }
        if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            out_ += source_.substr(pos_, 2);
            pos_ += 2;
            return no_quantifier_after_assertion();
        }
        // Lookaheads are copied with their body and, like other assertions, take no quantifier.
        if (c == '(' && peek(1) == '?') {
            if (looking_at("(?=") || looking_at("(?!")) {
                out_ += source_.substr(pos_, 3);
                pos_ += 3;
                if (!group_body()) return false;
                return no_quantifier_after_assertion();
            }
            // Look-behind is tested before "(?<" so it gets its own message.
            if (looking_at("(?<=") || looking_at("(?<!")) return unsupported("look-behind");
            if (looking_at("(?<")) return unsupported("a named group");
            if (looking_at("(?:")) {
                out_ += "(?:";
                pos_ += 3;
                if (!group_body()) return false;
                return quantifier();
            }
            // For example, "(?i:" or "(?-i:" is unsupported; any other "(?" is invalid.
            if (is_ascii_letter(peek(2)) || peek(2) == '-') return unsupported("an inline modifier group");
            return invalid("\"(?\" must start a known group");
        }
        if (!atom()) return false;
        return quantifier();
    }

    // Consumes and writes the closing ")"; running out of input first is an error.
    bool group_body() {
        if (!disjunction()) return false;
        if (peek() != ')' || at_end()) return invalid("a group is not closed");
        ++pos_;
        out_ += ')';
        return true;
    }

    // For example, "^*" or "(?=a)+" is rejected.
    bool no_quantifier_after_assertion() {
        if (!at_end() && contains("*+?{", peek())) return invalid("an assertion cannot be repeated");
        return true;
    }

    bool atom() {
        const char c = peek();
        switch (c) {
            case '.':
                ++pos_;
                out_ += '.';
                return true;
            // Rejecting "(" here keeps each custom group to a single capture in the generated
            // expression.
            case '(':
                return invalid("a capturing group is not allowed inside a custom group");
            case '[':
                return character_class();
            case '\\':
                return atom_escape();
            case '*':
            case '+':
            case '?':
                return invalid("nothing to repeat");
            case '{':
                return invalid("a lone \"{\" is not allowed");
            case '}':
                return invalid("a lone \"}\" is not allowed");
            case ']':
                return invalid("a lone \"]\" is not allowed");
            // Any other character is a literal; for example, '/' becomes "\x2F".
            default:
                ++pos_;
                out_ += literal(static_cast<unsigned char>(c));
                return true;
        }
    }

    // A quantifier is optional, so anything else is left for the next term.
    bool quantifier() {
        if (at_end()) return true;
        const char c = peek();
        if (c == '*' || c == '+' || c == '?') {
            out_ += c;
            ++pos_;
        } else if (c == '{') {
            // The count text is copied from the source as written, so "{2,5}" stays "{2,5}".
            const std::size_t start = pos_;
            ++pos_;
            const auto low = number();
            if (!low) return invalid("a \"{\" must start a count such as {2} or {2,5}");
            std::optional<unsigned long> high = low;
            if (peek() == ',') {
                ++pos_;
                // "{2,}" leaves high empty, meaning no upper bound.
                high = is_digit(peek()) ? number() : std::nullopt;
            }
            if (peek() != '}' || at_end()) return invalid("a \"{\" must start a count such as {2} or {2,5}");
            ++pos_;
            // For example, "{5,2}" is rejected.
            if (high && *high < *low) return invalid("a count is out of order");
            out_ += source_.substr(start, pos_ - start);
        } else {
            return true;
        }
        // A trailing "?" makes the quantifier lazy, as in "a+?".
        if (peek() == '?' && !at_end()) {
            out_ += '?';
            ++pos_;
        }
        // For example, "a**" or "a{2}{3}" is rejected.
        if (!at_end() && contains("*+?{", peek())) return invalid("nothing to repeat");
        return true;
    }

    std::optional<unsigned long> number() {
        if (!is_digit(peek()) || at_end()) return std::nullopt;
        unsigned long value = 0;
        while (!at_end() && is_digit(peek())) {
            // The value stops growing at 1,000,000,000. It is used only for the order check, since
            // the digits are copied from the source.
            value = std::min(value * 10 + static_cast<unsigned long>(peek() - '0'), 1'000'000'000UL);
            ++pos_;
        }
        return value;
    }

    // "\d", "\s", "\w" and their negations are copied unchanged.
    bool atom_escape() {
        const char c = peek(1);
        // peek(1) is safe past the end; has(2) decides whether anything follows the backslash.
        if (!has(2)) return invalid("it ends in \"\\\"");
        if (contains("dDsSwW", c)) {
            out_ += source_.substr(pos_, 2);
            pos_ += 2;
            return true;
        }
        if (c == 'p' || c == 'P') return unsupported("a Unicode property escape");
        if (c == 'k') return unsupported("a named back-reference");
        // "\0" is not a back-reference; character_escape handles it.
        if (c >= '1' && c <= '9') return unsupported("a back-reference");
        // Skips the backslash; character_escape consumes the rest and the code point is written
        // through literal, so "\." becomes "\x2E".
        ++pos_;
        const auto value = character_escape();
        if (!value) return false;
        out_ += literal(*value);
        return true;
    }

    // After the backslash: the code point a CharacterEscape stands for.
    std::optional<char32_t> character_escape() {
        // The character after the backslash is consumed before the switch.
        const char c = peek();
        ++pos_;
        switch (c) {
            case 'f':
                return U'\f';
            case 'n':
                return U'\n';
            case 'r':
                return U'\r';
            case 't':
                return U'\t';
            case 'v':
                return U'\v';
            // The letter modulo 32 gives the control character; for example, "\cJ" is 74 % 32 =
            // 10, a newline.
            case 'c':
                if (!is_ascii_letter(peek()) || at_end())
                    return fail_escape("\"\\c\" must be followed by a letter");
                ++pos_;
                return static_cast<char32_t>(source_[pos_ - 1] % 32);
            // "\0" followed by a digit would be an octal escape and is rejected.
            case '0':
                if (is_digit(peek()) && !at_end()) return fail_escape("an octal escape is not allowed");
                return U'\0';
            // For example, "\x41" is 4 * 16 + 1 = 65, written back as "A".
            case 'x': {
                if (!has(2) || !is_hex_digit(peek()) || !is_hex_digit(peek(1))) {
                    return fail_escape("\"\\x\" must be followed by two hexadecimal digits");
                }
                const auto value = static_cast<char32_t>(hex_value(peek()) * 16 + hex_value(peek(1)));
                pos_ += 2;
                return ascii_only(value);
            }
            case 'u':
                return unicode_escape();
            default:
                // Only syntax characters and '/' may be escaped as themselves here, so "\-"
                // outside a class is rejected.
                if (contains(syntax_characters, c) || c == '/') return static_cast<char32_t>(c);
                return fail_escape(fmt::format("\"\\{}\" is not a known escape", c));
        }
    }

    std::optional<char32_t> unicode_escape() {
        if (peek() == '{') return unsupported_escape("a \"\\u{...}\" escape");
        if (!has(4)) return fail_escape("\"\\u\" must be followed by four hexadecimal digits");
        char32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (!is_hex_digit(peek(i)))
                return fail_escape("\"\\u\" must be followed by four hexadecimal digits");
            value = value * 16 + static_cast<char32_t>(hex_value(peek(i)));
        }
        pos_ += 4;
        return ascii_only(value);
    }

    // Rejects a code point above 0x7F, since literal writes only two hexadecimal digits.
    std::optional<char32_t> ascii_only(char32_t value) {
        if (value > 0x7F) return unsupported_escape("a literal code point beyond ASCII");
        return value;
    }
    // Records the error and yields no code point, so callers can return the result directly.
    std::optional<char32_t> fail_escape(std::string_view why) {
        invalid(why);
        return std::nullopt;
    }
    std::optional<char32_t> unsupported_escape(std::string_view feature) {
        unsupported(feature);
        return std::nullopt;
    }

    // A class under the "v" flag, limited to a union of characters, ranges and class escapes.
    bool character_class() {
        // Skips the "[".
        ++pos_;
        // A leading "^" negates the class.
        const bool negated = peek() == '^' && !at_end();
        if (negated) ++pos_;
        std::string members;
        while (true) {
            if (at_end()) return invalid("a class is not closed");
            const char c = peek();
            if (c == ']') {
                ++pos_;
                break;
            }
            // Nested classes, "&&" and "--" are refused before any member is read.
            if (c == '[') return unsupported("a nested class (\"v\"-flag set notation)");
            if (looking_at("&&")) return unsupported("class intersection (\"&&\")");
            if (looking_at("--")) return unsupported("class subtraction (\"--\")");
            // For example, "[a!!]" is rejected. A doubled '-' was already handled as subtraction.
            if (contains(class_set_double_punctuators, c) && peek(1) == c) {
                return invalid("a doubled punctuator in a class is reserved");
            }
            // Class escapes are copied unchanged and cannot start a range.
            if (c == '\\' && contains("dDsSwW", peek(1))) {
                members += source_.substr(pos_, 2);
                pos_ += 2;
                continue;
            }
            const auto from = class_set_character();
            if (!from) return false;
            // A range such as "!-/" is written "\x21-\x2F". A "-" followed by another "-" is not a
            // range; it reaches the "--" check on the next pass.
            if (peek() == '-' && peek(1) != '-' && !at_end()) {
                ++pos_;
                if (peek() == '\\' && contains("dDsSwW", peek(1)))
                    return invalid("a range cannot end in a class escape");
                const auto to = class_set_character();
                if (!to) return false;
                // For example, "[z-a]" is rejected.
                if (*to < *from) return invalid("a class range is out of order");
                members += literal(*from) + '-' + literal(*to);
                continue;
            }
            members += literal(*from);
        }
        // "[]" matches nothing and "[^]" matches any character; they are written as classes
        // std::regex accepts with those meanings.
        if (members.empty()) {
            out_ += negated ? R"([\s\S])" : R"([^\s\S])";
        } else {
            out_ += negated ? "[^" : "[";
            out_ += members;
            out_ += ']';
        }
        return true;
    }

    // Reads one class member or range end. An unescaped class syntax character such as "/" or "-"
    // is rejected.
    std::optional<char32_t> class_set_character() {
        const char c = peek();
        if (c != '\\') {
            if (contains(class_set_syntax_characters, c)) {
                invalid(fmt::format("\"{}\" must be escaped in a class", c));
                return std::nullopt;
            }
            ++pos_;
            return static_cast<char32_t>(static_cast<unsigned char>(c));
        }
        const char escaped = peek(1);
        if (!has(2)) return fail_escape("it ends in \"\\\"");
        if (escaped == 'p' || escaped == 'P') return unsupported_escape("a Unicode property escape");
        if (escaped == 'q') return unsupported_escape("a string literal in a class (\"\\q{}\")");
        // Inside a class, "\b" is a backspace, 0x08.
        if (escaped == 'b') {
            pos_ += 2;
            return U'\b';
        }
        // For example, "\-" stands for '-' and "\&" for '&'.
        if (contains(class_set_reserved_punctuators, escaped)) {
            pos_ += 2;
            return static_cast<char32_t>(escaped);
        }
        // Skips the backslash; any other escape is read as outside a class.
        ++pos_;
        return character_escape();
    }

    // Views the caller's text for the life of one run.
    std::string_view source_;
    std::size_t pos_ = 0;
    // The rewritten expression, built as reading goes.
    std::string out_;
    // The first failure recorded; later ones are dropped.
    std::optional<UrlPatternError> error_;
};

}  // namespace

// Each call uses a fresh Translator, so no state carries over between expressions.
std::expected<std::string, UrlPatternError> translate_regexp(std::string_view source) {
    return Translator(source).run();
}

}  // namespace pos::support::urlpattern
