/*
 * Builds a URL pattern from a constructor string or a URLPatternInit and matches URLs against it.
 * Both construction paths make the text well-formed UTF-8, turn it into a URLPatternInit and hand
 * it to create_from_init. That function fills missing components with "*", drops a default port
 * and compiles each of the eight components with its own canonicalizing callback and options. The
 * result is held as a shared const Compiled. Matching turns a Url, a URL string with an optional
 * base, or an init into eight input strings, each of which must match its component.
 */
#include "support/url_pattern.h"

#include <fmt/format.h>

#include <array>

#include "support/text.h"
#include "support/url_pattern_canonicalize.h"
#include "support/url_pattern_component.h"
#include "support/url_pattern_constructor_string.h"
#include "support/url_pattern_init.h"

namespace pos::support {

using urlpattern::Component;
using urlpattern::PatternOptions;

namespace {

// The eight compiled components in the order a URL writes them.
struct Components {
    Component protocol, username, password, hostname, port, pathname, search, hash;
};

}  // namespace

// Adds nothing to Components; it is the type the pattern's shared pointer holds.
struct UrlPattern::Compiled : Components {};

namespace {

// Texts reach the pattern machinery as well-formed UTF-8, as a USVString would.
std::optional<std::string> well_formed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return decode_utf8_lossy(*text);
}

UrlPatternInit well_formed(const UrlPatternInit& init) {
    // Absent fields, base_url included, stay absent; only present texts are rewritten.
    return UrlPatternInit{well_formed(init.protocol), well_formed(init.username), well_formed(init.password),
                          well_formed(init.hostname), well_formed(init.port),     well_formed(init.pathname),
                          well_formed(init.search),   well_formed(init.hash),     well_formed(init.base_url)};
}

// The standard's "hostname pattern is an IPv6 address".
bool hostname_pattern_is_ipv6_address(std::string_view input) {
    // "[::1]", "{[" and "\[" count as IPv6; "example" does not, and text shorter than two
    // characters never does.
    if (input.size() < 2) return false;
    if (input[0] == '[') return true;
    return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

bool is_default_port(std::string_view protocol, std::string_view port) {
    const auto known = default_port(protocol);
    // The comparison is on decimal text, so with http "80" is the default but "080" is not.
    return known.has_value() && port == std::to_string(*known);
}

std::expected<Component, UrlPatternError> compile_component(std::string_view name, const std::string& input,
                                                            const urlpattern::EncodingCallback& encode,
                                                            const PatternOptions& options) {
    // Failures are reworded to name the component, keeping the compiler's message.
    auto component = Component::compile(input, encode, options);
    if (!component) {
        return std::unexpected(UrlPatternError{
            fmt::format("the {} pattern does not compile: {}", name, component.error().message)});
    }
    return component;
}

// The standard's "create", after the input has become a URLPatternInit.
std::expected<Components, UrlPatternError> create_from_init(const UrlPatternInit& init,
                                                            UrlPatternOptions options) {
    auto processed = urlpattern::process_init(init, urlpattern::InitType::pattern);
    // A failure of process_init is passed on unchanged.
    if (!processed) return std::unexpected(processed.error());
    UrlPatternInit& p = *processed;
    for (auto* component :
         {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash}) {
        // A component the init leaves out matches anything.
        if (!*component) *component = "*";
    }
    // Checked on the raw text before compilation: with protocol "https" and port "443" the port
    // pattern becomes empty.
    if (is_default_port(*p.protocol, *p.port)) p.port = "";

    auto protocol = compile_component("protocol", *p.protocol, urlpattern::canonicalize_protocol,
                                      urlpattern::default_options());
    if (!protocol) return std::unexpected(protocol.error());
    auto username = compile_component("username", *p.username, urlpattern::canonicalize_username,
                                      urlpattern::default_options());
    if (!username) return std::unexpected(username.error());
    auto password = compile_component("password", *p.password, urlpattern::canonicalize_password,
                                      urlpattern::default_options());
    if (!password) return std::unexpected(password.error());
    // Bracketed hostnames are canonicalised as IPv6, others as domains; both use the hostname
    // options.
    auto hostname = compile_component("hostname", *p.hostname,
                                      hostname_pattern_is_ipv6_address(*p.hostname)
                                          ? urlpattern::canonicalize_ipv6_hostname
                                          : urlpattern::canonicalize_hostname,
                                      urlpattern::hostname_options());
    if (!hostname) return std::unexpected(hostname.error());
    const auto encode_port = [](std::string_view value) { return urlpattern::canonicalize_port(value); };
    auto port = compile_component("port", *p.port, encode_port, urlpattern::default_options());
    if (!port) return std::unexpected(port.error());
    // The URL parser reads a port given on its own up to its first non-digit, so "80 " is port 80.
    // Only once canonicalised does such a text show that it names the default port, which a URL
    // always writes as no port. A pattern with more than one part ("80{20}?") never compares equal
    // here, so a fixed piece of a longer port is left alone.
    if (is_default_port(*p.protocol, port->pattern_string())) {
        port = compile_component("port", "", encode_port, urlpattern::default_options());
        if (!port) return std::unexpected(port.error());
    }

    // ignore_case reaches only pathname, search and hash; protocol through port compile with the
    // default or hostname options.
    PatternOptions compile_options = urlpattern::default_options();
    compile_options.ignore_case = options.ignore_case;
    // Starts as an error only so it has a value; one of the branches below assigns it.
    std::expected<Component, UrlPatternError> pathname = std::unexpected(UrlPatternError{});
    // If the protocol pattern can match a special scheme, the pathname uses the pathname options
    // and canonicalizer; otherwise it is compiled as an opaque path with the default options.
    if (urlpattern::protocol_component_matches_special_scheme(*protocol)) {
        PatternOptions path_options = urlpattern::pathname_options();
        path_options.ignore_case = options.ignore_case;
        pathname =
            compile_component("pathname", *p.pathname, urlpattern::canonicalize_pathname, path_options);
    } else {
        pathname = compile_component("pathname", *p.pathname, urlpattern::canonicalize_opaque_pathname,
                                     compile_options);
    }
    if (!pathname) return std::unexpected(pathname.error());
    auto search = compile_component("search", *p.search, urlpattern::canonicalize_search, compile_options);
    if (!search) return std::unexpected(search.error());
    auto hash = compile_component("hash", *p.hash, urlpattern::canonicalize_hash, compile_options);
    if (!hash) return std::unexpected(hash.error());

    return Components{std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
                      std::move(*port),     std::move(*pathname), std::move(*search),   std::move(*hash)};
}

// The values a URL offers each component for matching.
struct ComponentInputs {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
};

// An absent query or fragment matches as the empty string, the same as an empty one.
ComponentInputs inputs_of(const Url& url) {
    return ComponentInputs{url.scheme(),
                           url.username(),
                           url.password(),
                           url.hostname(),
                           url.port(),
                           url.pathname(),
                           url.query().value_or(std::string()),
                           url.fragment().value_or(std::string())};
}

}  // namespace

std::optional<UrlPatternInit> UrlPattern::parse_constructor_string(std::string_view input) {
    // The parser's error is dropped here; compile below keeps it.
    auto parsed = urlpattern::parse_constructor_string(decode_utf8_lossy(input));
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

std::expected<UrlPattern, UrlPatternError> UrlPattern::compile(std::string_view input,
                                                               std::optional<std::string_view> base_url,
                                                               UrlPatternOptions options) {
    auto init = urlpattern::parse_constructor_string(decode_utf8_lossy(input));
    if (!init) return std::unexpected(init.error());
    // A constructor string without a protocol can only be read against a base URL.
    if (!base_url && !init->protocol) {
        return std::unexpected(UrlPatternError{
            fmt::format("the pattern \"{}\" names no protocol and no base URL is given", input)});
    }
    // The base URL is made well-formed UTF-8 like the input before create_from_init sees it.
    if (base_url) init->base_url = decode_utf8_lossy(*base_url);
    auto compiled = create_from_init(*init, options);
    if (!compiled) return std::unexpected(compiled.error());
    return UrlPattern(std::make_shared<const Compiled>(Compiled{std::move(*compiled)}));
}

std::expected<UrlPattern, UrlPatternError> UrlPattern::compile(const UrlPatternInit& init,
                                                               UrlPatternOptions options) {
    // No protocol is required here, as create_from_init turns a missing one into "*".
    auto compiled = create_from_init(well_formed(init), options);
    if (!compiled) return std::unexpected(compiled.error());
    return UrlPattern(std::make_shared<const Compiled>(Compiled{std::move(*compiled)}));
}

std::optional<UrlPattern> UrlPattern::create(std::string_view input, std::optional<std::string_view> base_url,
                                             UrlPatternOptions options) {
    // Same as compile, with the error message dropped.
    auto pattern = compile(input, base_url, options);
    if (!pattern) return std::nullopt;
    return std::move(*pattern);
}

std::optional<UrlPattern> UrlPattern::create(const UrlPatternInit& init, UrlPatternOptions options) {
    auto pattern = compile(init, options);
    if (!pattern) return std::nullopt;
    return std::move(*pattern);
}

namespace {

// Components are tried in URL order, and the first that fails ends the match; a result is returned
// only when all eight match.
std::optional<UrlPatternResult> match_all(const Components& c, const ComponentInputs& in) {
    UrlPatternResult result;
    const std::array<std::tuple<const Component*, const std::string*, UrlPatternComponentResult*>, 8> steps{{
        {&c.protocol, &in.protocol, &result.protocol},
        {&c.username, &in.username, &result.username},
        {&c.password, &in.password, &result.password},
        {&c.hostname, &in.hostname, &result.hostname},
        {&c.port, &in.port, &result.port},
        {&c.pathname, &in.pathname, &result.pathname},
        {&c.search, &in.search, &result.search},
        {&c.hash, &in.hash, &result.hash},
    }};
    for (const auto& [component, input, out] : steps) {
        auto matched = component->match(*input);
        if (!matched) return std::nullopt;
        *out = std::move(*matched);
    }
    return result;
}

}  // namespace

std::optional<UrlPatternResult> UrlPattern::exec(const Url& input) const {
    return match_all(*compiled_, inputs_of(input));
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
    std::optional<Url> base;
    // A base URL that does not parse makes exec fail, rather than the input being parsed without a
    // base.
    if (base_url) {
        base = Url::parse(*base_url);
        if (!base) return std::nullopt;
    }
    const auto url = Url::parse(input, base ? &*base : nullptr);
    if (!url) return std::nullopt;
    return exec(*url);
}

std::optional<UrlPatternResult> UrlPattern::exec(const UrlPatternInit& input) const {
    // The init is processed as a URL rather than as a pattern; if that fails, nothing matches.
    auto applied = urlpattern::process_init(well_formed(input), urlpattern::InitType::url);
    if (!applied) return std::nullopt;
    const UrlPatternInit& a = *applied;
    return match_all(*compiled_, ComponentInputs{*a.protocol, *a.username, *a.password, *a.hostname, *a.port,
                                                 *a.pathname, *a.search, *a.hash});
}

// Each accessor returns the canonicalised pattern string, so an https pattern given port "443"
// reads back an empty port.
const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string(); }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string(); }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string(); }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string(); }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string(); }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string(); }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string(); }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string(); }

// True if any of the eight components holds a regular-expression group.
bool UrlPattern::has_regexp_groups() const {
    const Compiled& c = *compiled_;
    for (const Component* component :
         {&c.protocol, &c.username, &c.password, &c.hostname, &c.port, &c.pathname, &c.search, &c.hash}) {
        if (component->has_regexp_groups()) return true;
    }
    return false;
}

}  // namespace pos::support
