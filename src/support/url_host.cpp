/*
 * Turns the host text of a URL into a ParsedHost. Bracketed text goes to the IPv6 parser, and the
 * host of a non-special URL is kept opaque. Any other host is percent-decoded, run through domain
 * to ASCII, and read as IPv4 when it ends in a number. parse_host returns only the serialisation.
 */
#include "support/url_host.h"

#include <algorithm>

#include "support/domain_to_ascii.h"
#include "support/ip_address.h"
#include "support/percent_encoding.h"
#include "support/text.h"

namespace pos::support {
namespace {

// Fails on any forbidden host code point; otherwise the text is kept, with only bytes in the C0
// control set percent-encoded, and empty text gives the empty kind.
std::optional<ParsedHost> parse_opaque_host(std::string_view input) {
    if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) return std::nullopt;
    return ParsedHost{input.empty() ? Url::HostKind::empty : Url::HostKind::opaque,
                      utf8_percent_encode(input, PercentEncodeSet::c0_control)};
}

}  // namespace

std::optional<ParsedHost> parse_host_record(std::string_view input, bool is_opaque) {
    if (input.starts_with('[')) {
        // A lone "[" or one without a closing "]" fails; the brackets are stripped for parsing and
        // put back around the serialisation.
        if (input.size() < 2 || !input.ends_with(']')) return std::nullopt;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::nullopt;
        return ParsedHost{Url::HostKind::ipv6, "[" + serialize_ipv6(*address) + "]"};
    }
    if (is_opaque) return parse_opaque_host(input);

    // Bytes that do not decode as UTF-8 become U+FFFD, which domain to ASCII refuses.
    const std::string domain = decode_utf8_lossy(percent_decode(input));
    auto ascii_domain = domain_to_ascii(domain);
    if (!ascii_domain) return std::nullopt;
    // A domain whose last label is numeric must parse as IPv4 or the whole host fails.
    if (ends_in_a_number(*ascii_domain)) {
        const auto address = parse_ipv4(*ascii_domain);
        if (!address) return std::nullopt;
        return ParsedHost{Url::HostKind::ipv4, serialize_ipv4(*address)};
    }
    return ParsedHost{Url::HostKind::domain, std::move(*ascii_domain)};
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
    auto host = parse_host_record(decode_utf8_lossy(input), is_opaque);
    if (!host) return std::nullopt;
    return std::move(host->serialized);
}

}  // namespace pos::support
