/*
 * Parses Semantic Versioning text with one cursor over the input. run reads the three numbers with
 * a dot after the first two, then optional pre-release identifiers after "-" and build identifiers
 * after "+". It stops at the first fault, with a message naming what was being read and the
 * zero-based byte position. to_string writes the parts back with the same separators.
 */
#include "support/semver.h"

#include <fmt/format.h>

#include <limits>

namespace pos::support {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII is quoted as itself and anything else is shown as a hex byte, so a tab reads
    // "byte 0x09" and the error text stays printable.
    if (byte >= 0x20 && byte < 0x7F) return fmt::format("'{}'", c);
    return fmt::format("byte 0x{:02X}", byte);
}

// One pass over the text; each step either consumes its part or reports the first fault.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<SemanticVersion, std::string> run() {
        // Empty input gets its own message instead of the end-of-input error from number.
        if (text_.empty()) return std::unexpected(std::string("empty string, expected a semantic version"));
        SemanticVersion version;
        auto major = number("major version number");
        if (!major) return std::unexpected(major.error());
        if (auto dot = expect_dot("major version number"); !dot) return std::unexpected(dot.error());
        auto minor = number("minor version number");
        if (!minor) return std::unexpected(minor.error());
        if (auto dot = expect_dot("minor version number"); !dot) return std::unexpected(dot.error());
        auto patch = number("patch version number");
        if (!patch) return std::unexpected(patch.error());
        version.major = *major;
        version.minor = *minor;
        version.patch = *patch;

        // A bare "1.2.3" ends here. Otherwise "-" is tried before "+", so "1.2.3+b-c" reads "b-c"
        // as build metadata, since "-" is an identifier character.
        if (at_end()) return version;
        if (peek() == '-') {
            ++pos_;
            auto pre = identifiers("pre-release", true);
            if (!pre) return std::unexpected(pre.error());
            version.pre_release = std::move(*pre);
        }
        if (!at_end() && peek() == '+') {
            ++pos_;
            auto build = identifiers("build metadata", false);
            if (!build) return std::unexpected(build.error());
            version.build = std::move(*build);
        }
        // Anything left over, such as the "x" in "1.2.3x", is reported here.
        if (!at_end()) {
            return std::unexpected(fmt::format(
                "unexpected character {} after patch version number at position {}", describe(peek()), pos_));
        }
        return version;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    std::expected<std::uint64_t, std::string> number(std::string_view what) {
        if (at_end()) return std::unexpected(fmt::format("unexpected end of input while parsing {}", what));
        if (!is_digit(peek())) {
            return std::unexpected(fmt::format("unexpected character {} while parsing {} at position {}",
                                               describe(peek()), what, pos_));
        }
        const std::size_t start = pos_;
        // A lone "0" passes, as in "0.1", but "01" fails at the position of the zero.
        if (peek() == '0' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
            return std::unexpected(fmt::format("invalid leading zero in {} at position {}", what, start));
        }
        std::uint64_t value = 0;
        constexpr auto max = std::numeric_limits<std::uint64_t>::max();
        while (!at_end() && is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Rejects the digit when value * 10 + digit would exceed the maximum, and tests this
            // without overflowing. After 1844674407370955161, the digit 5 gives exactly
            // 18446744073709551615. The digit 6 fails, since (max - 6) / 10 is
            // 1844674407370955160.
            if (value > (max - digit) / 10) {
                return std::unexpected(fmt::format("{} at position {} does not fit in 64 bits", what, start));
            }
            value = value * 10 + digit;
            ++pos_;
        }
        return value;
    }

    std::expected<void, std::string> expect_dot(std::string_view after) {
        if (at_end())
            return std::unexpected(fmt::format("unexpected end of input after {}, expected '.'", after));
        if (peek() != '.') {
            return std::unexpected(
                fmt::format("unexpected character {} after {} at position {}, expected '.'", describe(peek()),
                            after, pos_));
        }
        ++pos_;
        return {};
    }

    // Dot-separated identifiers up to the end, or up to "+" for the pre-release part. Numeric
    // pre-release identifiers may not have leading zeros; build identifiers may.
    std::expected<std::vector<std::string>, std::string> identifiers(std::string_view what,
                                                                     bool is_pre_release) {
        std::vector<std::string> result;
        while (true) {
            const std::size_t start = pos_;
            while (!at_end() && is_identifier_char(peek())) ++pos_;
            const std::string_view identifier = text_.substr(start, pos_ - start);
            if (identifier.empty()) {
                // An empty identifier followed by a stray character reports that character:
                // "1.2.3-!" names '!'. One followed by ".", by "+" in a pre-release, or by the end
                // is reported as empty, e.g. "1.2.3-" or "1.2.3-a..b".
                if (!at_end() && peek() != '.' && !(is_pre_release && peek() == '+')) {
                    return std::unexpected(fmt::format("unexpected character {} in {} at position {}",
                                                       describe(peek()), what, pos_));
                }
                return std::unexpected(fmt::format("empty identifier in {} at position {}", what, start));
            }
            const bool numeric = identifier.find_first_not_of("0123456789") == std::string_view::npos;
            // Only all-digit pre-release identifiers are checked. "01" fails here, but "0a"
            // passes, and so does a build identifier "01".
            if (is_pre_release && numeric && identifier.size() > 1 && identifier.front() == '0') {
                return std::unexpected(
                    fmt::format("invalid leading zero in {} identifier at position {}", what, start));
            }
            result.emplace_back(identifier);
            // In build metadata "+" does not end the part, so "1.2.3+a+b" fails at the second "+".
            if (at_end() || (is_pre_release && peek() == '+')) return result;
            if (peek() != '.') {
                return std::unexpected(fmt::format("unexpected character {} in {} at position {}",
                                                   describe(peek()), what, pos_));
            }
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string join_identifiers(const std::vector<std::string>& identifiers) {
    return fmt::format("{}", fmt::join(identifiers, "."));
}

}  // namespace

std::string SemanticVersion::to_string() const {
    std::string text = fmt::format("{}.{}.{}", major, minor, patch);
    // Empty lists add nothing, so a version with no pre-release or build prints as just "1.2.3".
    if (!pre_release.empty()) text += "-" + join_identifiers(pre_release);
    if (!build.empty()) text += "+" + join_identifiers(build);
    return text;
}

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    // Each call uses a fresh parser, whose text_ views the caller's text for the length of the
    // call.
    return Parser(text).run();
}

}  // namespace pos::support
