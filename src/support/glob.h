#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pos::support {

// A glob pattern in the common shell syntax: "*" any run of characters ("/" included), "?" any one
// character, "[...]" a set or range, negated by a leading "!". It matches a whole text,
// case-sensitively, and a leading "." needs no literal match.
class GlobPattern {
public:
    // Nothing when the text is not a valid pattern (an unclosed "[", say).
    static std::optional<GlobPattern> compile(std::string_view pattern);

    bool matches(std::string_view text) const;
    const std::string& source() const { return source_; }

private:
    explicit GlobPattern(std::string source) : source_(std::move(source)) {}

    std::string source_;
};

}  // namespace pos::support
