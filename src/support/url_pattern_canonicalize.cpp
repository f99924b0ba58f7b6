#include "support/url_pattern_canonicalize.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/ascii_case.h"
#include "support/url.h"

namespace pos::support::urlpattern {
namespace {

std::unexpected<UrlPatternError> rejected(std::string_view component, std::string_view value) {
    return std::unexpected(UrlPatternError{fmt::format("\"{}\" is not a valid {}", value, component)});
}

// The standard's dummy URL: a special (web) URL, so that hosts, paths and queries are
// canonicalised the way a web address's are. Its parsing never fails with a working URL parser.
std::expected<Url, UrlPatternError> dummy_url() {
    constexpr std::string_view address = "https://dummy.invalid/";
    auto url = Url::parse(address);
    if (!url) return std::unexpected(UrlPatternError{fmt::format("the URL parser rejects \"{}\"", address)});
    return std::move(*url);
}

// The standard's "set the username" or "set the password" on a dummy URL, read back.
Canonical canonicalize_userinfo(std::string_view value, void (Url::*assign)(std::string_view),
                                const std::string& (Url::*read)() const) {
    if (value.empty()) return std::string();
    auto url = dummy_url();
    if (!url) return std::unexpected(url.error());
    ((*url).*assign)(value);
    return ((*url).*read)();
}

// The query or the fragment of a dummy URL, set empty and then filled by the parser from the state
// that reads it.
Canonical canonicalize_query_or_fragment(std::string_view value, std::string_view component, Url::State state,
                                         void (Url::*assign)(std::optional<std::string>),
                                         const std::optional<std::string>& (Url::*read)() const) {
    if (value.empty()) return std::string();
    auto url = dummy_url();
    if (!url) return std::unexpected(url.error());
    ((*url).*assign)(std::string());
    if (!url->parse_with_state_override(value, state)) return rejected(component, value);
    return ((*url).*read)().value_or(std::string());
}

}  // namespace

Canonical canonicalize_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    // Not the protocol setter's state override: that one refuses scheme changes the pattern may
    // need (special to non-special and back).
    const auto url = Url::parse(fmt::format("{}://dummy.invalid/", value));
    if (!url) return rejected("protocol", value);
    return url->scheme();
}

Canonical canonicalize_username(std::string_view value) {
    return canonicalize_userinfo(value, &Url::assign_username, &Url::username);
}

Canonical canonicalize_password(std::string_view value) {
    return canonicalize_userinfo(value, &Url::assign_password, &Url::password);
}

Canonical canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    // A hostname pattern is not tied to a scheme, so the host is first read the way a URL without a
    // scheme reads it: only "/", "?" and "#" end it ("\" is no delimiter there) and only the
    // forbidden host code points are refused. That reading alone decides what is an error.
    Url schemeless;
    if (!schemeless.parse_with_state_override(value, Url::State::hostname)) return rejected("hostname", value);
    // Web addresses are what patterns are almost always matched against (the same default the
    // standard takes for a pathname without a protocol), so a host that is also a valid domain or
    // IPv4 address takes that form: IDNA, lower case, normalised numbers. One that is not, such as
    // a text with "%", stays as the schemeless reading wrote it.
    auto url = dummy_url();
    if (!url) return std::unexpected(url.error());
    if (url->parse_with_state_override(value, Url::State::hostname)) return url->hostname();
    return schemeless.hostname();
}

Canonical canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') return rejected("IPv6 hostname", value);
        result += ascii_lower(c);
    }
    return result;
}

Canonical canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
    if (value.empty()) return std::string();
    auto url = dummy_url();
    if (!url) return std::unexpected(url.error());
    // The scheme decides which port counts as the default one and is dropped. Without a protocol
    // there is none, so that a "443" in a port pattern stays.
    url->assign_scheme(std::string(protocol.value_or("")));
    if (!url->parse_with_state_override(value, Url::State::port)) return rejected("port", value);
    return url->port();
}

Canonical canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // The parser would put a "/" in front of a piece that has none; a "/-" of our own keeps it
    // from doing so (and a leading "." from reading as a dot segment) and is cut off again.
    const bool leading_slash = value.front() == '/';
    const std::string modified = leading_slash ? std::string(value) : fmt::format("/-{}", value);
    auto url = dummy_url();
    if (!url) return std::unexpected(url.error());
    url->set_pathname(modified);
    std::string result = url->pathname();
    if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

Canonical canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    Url url;
    url.assign_opaque_path("");
    if (!url.parse_with_state_override(value, Url::State::opaque_path)) return rejected("pathname", value);
    return url.pathname();
}

Canonical canonicalize_search(std::string_view value) {
    return canonicalize_query_or_fragment(value, "search", Url::State::query, &Url::assign_query,
                                          &Url::query);
}

Canonical canonicalize_hash(std::string_view value) {
    return canonicalize_query_or_fragment(value, "hash", Url::State::fragment, &Url::assign_fragment,
                                          &Url::fragment);
}

}  // namespace pos::support::urlpattern
