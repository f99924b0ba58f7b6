#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pos::support {

// A glob pattern in the common shell syntax: "*" any run of characters ("/" included), "?" any one
// character, "[...]" a set or range, negated by a leading "!". It matches a whole text,
// case-sensitively, and a leading "." needs no literal match.
//
// Characters are Unicode code points of UTF-8 text; a byte that is not part of well-formed UTF-8
// stands for itself, in pattern and text alike. There is no escape character: "[*]" matches a
// literal "*", and "]" placed first in a set is a member. "**" means the same as "*".
class GlobPattern {
public:
    // Nothing when the text is not a valid pattern: an unclosed "[" or a range whose end comes
    // before its start.
    static std::optional<GlobPattern> compile(std::string_view pattern);

    bool matches(std::string_view text) const;
    const std::string& source() const { return source_; }

    // One element of the compiled pattern.
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        enum class Kind { literal, any_one, any_run, set } kind;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges{};  // for a set: its members, single characters as one-wide ranges
    };

private:
    GlobPattern(std::string source, std::vector<Token> tokens)
        : source_(std::move(source)), tokens_(std::move(tokens)) {}

    std::string source_;
    std::vector<Token> tokens_;
};

}  // namespace pos::support
