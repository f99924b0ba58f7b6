#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pos::support {

// A URL record of the WHATWG URL Standard, with the standard's API getters and setters.
class Url {
public:
    // The states of the basic URL parser that a caller may start it in (a state override).
    enum class State {
        scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
        relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
        hostname, port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
    };

    // What kind of host the record holds. A domain is an ASCII string after domain-to-ASCII.
    enum class HostKind { none, domain, ipv4, ipv6, opaque, empty };

    // Parses input against an optional base; nothing when the standard's parser reports failure.
    // Text that is not UTF-8 is read as UTF-8 with each ill-formed part replaced by U+FFFD, as the
    // standard's string input (a scalar value string) would receive it.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
    // The standard's API URL parser: the base is text, and a base that fails to parse fails the whole.
    static std::optional<Url> parse(std::string_view input, std::string_view base);

    // The basic URL parser run on this record with a state override (the setters' machinery).
    // Returns false where the standard returns failure; the record may then be partly changed,
    // exactly as the standard's algorithm leaves it.
    bool parse_with_state_override(std::string_view input, State state_override);

    // API getters, serialised as the URL Standard's URL class gives them.
    std::string href() const;
    std::string origin() const;    // "null" for an opaque origin
    std::string protocol() const;  // scheme followed by ":"
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    std::string host() const;  // hostname, then ":" and the port when there is one
    std::string hostname() const;
    std::string port() const;  // "" when there is none
    std::string pathname() const;
    std::string search() const;  // "" or "?" followed by the query
    std::string hash() const;    // "" or "#" followed by the fragment

    // API setters with the standard's semantics (invalid values are ignored, as in the standard).
    void set_protocol(std::string_view value);
    void set_username(std::string_view value);
    void set_password(std::string_view value);
    void set_host(std::string_view value);
    void set_hostname(std::string_view value);
    void set_port(std::string_view value);
    void set_pathname(std::string_view value);
    void set_search(std::string_view value);
    void set_hash(std::string_view value);

    // The record's parts.
    const std::string& scheme() const { return scheme_; }
    bool is_special() const;
    HostKind host_kind() const { return host_kind_; }
    const std::optional<std::uint16_t>& port_number() const { return port_; }
    bool has_opaque_path() const { return opaque_path_.has_value(); }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }
    const std::vector<std::string>& path_segments() const { return path_; }  // empty for an opaque path
    bool includes_credentials() const { return !username_.empty() || !password_.empty(); }
    bool cannot_have_username_password_port() const;

    // Direct edits of the record, for other standards' algorithms that build a URL record themselves
    // (e.g. a fresh record given a scheme or an empty opaque path before the parser runs on it with a
    // state override). None of the API setters' checks apply.
    void assign_scheme(std::string scheme) { scheme_ = std::move(scheme); }
    void assign_opaque_path(std::string path);
    void assign_query(std::optional<std::string> query) { query_ = std::move(query); }
    void assign_fragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }
    // The standard's "set the username" and "set the password": the value UTF-8 percent-encoded
    // with the userinfo set, whatever the host.
    void assign_username(std::string_view value);
    void assign_password(std::string_view value);

private:
    void set_query_or_fragment(std::optional<std::string>& component, char leading, State state,
                               std::string_view value);
    void strip_trailing_spaces_from_opaque_path();

    std::string scheme_;
    std::string username_;
    std::string password_;
    HostKind host_kind_ = HostKind::none;
    std::string host_;  // serialised host (IPv6 in brackets), empty for none/empty
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;
    std::optional<std::string> opaque_path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;

    friend class UrlParser;
};

// Whether the scheme is one of the special schemes: "ftp", "file", "http", "https", "ws", "wss".
bool is_special_scheme(std::string_view scheme);

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The URL Standard's host parser: the serialised host, or nothing on failure. is_opaque is the
// standard's isOpaque (set for the host of a URL that is not special).
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace pos::support
