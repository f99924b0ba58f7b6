#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url.h"

namespace pos::support {

// The URLPatternInit dictionary of the WHATWG URL Pattern Standard: each member absent or a text.
struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash, base_url;

    bool operator==(const UrlPatternInit&) const = default;
};

// The URLPatternOptions dictionary.
struct UrlPatternOptions {
    bool ignore_case = false;
};

// The result of matching one component: the input and the named groups (an unmatched optional
// group has no value).
struct UrlPatternComponentResult {
    std::string input;
    std::map<std::string, std::optional<std::string>> groups;
};

struct UrlPatternResult {
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// Why a pattern did not compile (the standard's TypeError), in words for a log or a fatal report.
struct UrlPatternError {
    std::string message;
};

// A compiled URL pattern of the WHATWG URL Pattern Standard. Copies share the compiled matchers,
// which are immutable, so one pattern may be matched from several threads at once.
//
// Custom groups ("(...)" in a pattern) are matched with std::regex. One that uses a regular-
// expression feature std::regex lacks (look-behind, named groups, back-references, "\p{...}",
// the "v" flag's set notation, literals beyond ASCII) does not compile, with a message naming the
// feature, rather than matching something else.
class UrlPattern {
public:
    // The standard's "parse a constructor string": the components the text names, before any
    // default is filled in. Throws nothing; reports failure as nothing.
    static std::optional<UrlPatternInit> parse_constructor_string(std::string_view input);

    // new URLPattern(input, baseURL?, options) with a constructor string.
    static std::optional<UrlPattern> create(std::string_view input,
                                            std::optional<std::string_view> base_url = std::nullopt,
                                            UrlPatternOptions options = {});
    // new URLPattern(init, options).
    static std::optional<UrlPattern> create(const UrlPatternInit& init, UrlPatternOptions options = {});

    // The same two constructors, telling why a pattern does not compile.
    static std::expected<UrlPattern, UrlPatternError> compile(
        std::string_view input, std::optional<std::string_view> base_url = std::nullopt,
        UrlPatternOptions options = {});
    static std::expected<UrlPattern, UrlPatternError> compile(const UrlPatternInit& init,
                                                              UrlPatternOptions options = {});

    // exec() and test() for a URL input; nothing / false when it does not match.
    std::optional<UrlPatternResult> exec(const Url& input) const;
    bool test(const Url& input) const { return exec(input).has_value(); }

    // exec() for a text input with an optional base, and for a URLPatternInit input.
    std::optional<UrlPatternResult> exec(std::string_view input,
                                         std::optional<std::string_view> base_url = std::nullopt) const;
    std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

    // The normalised pattern text of each component, as the standard's getters give it.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;
    bool has_regexp_groups() const;

private:
    struct Compiled;
    explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace pos::support
