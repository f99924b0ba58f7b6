/*
 * Implements the record side of the URL Standard's URL class. The getters serialise the stored
 * scheme, credentials, host, port, path, query and fragment. The setters first apply the
 * standard's guards, then pass the value to parse_with_state_override starting in the matching
 * parser state. A table of special schemes supplies default ports and the special-scheme test, and
 * the overload taking a text base parses the base before the input.
 */
#include "support/url.h"

#include <array>
#include <utility>

#include "support/percent_encoding.h"
#include "support/text.h"

namespace pos::support {
namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

// "file" is special but has no default port, so default_port gives nothing for it, as for any
// scheme that is not special.
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
}};

const SpecialScheme* find_special_scheme(std::string_view scheme) {
    for (const auto& special : special_schemes) {
        if (special.name == scheme) return &special;
    }
    return nullptr;
}

// The schemes whose origin is a (scheme, host, port) tuple; every other URL has an opaque origin.
bool has_tuple_origin(std::string_view scheme) {
    // "file" is special yet absent here, so a file URL's origin serialises as "null".
    return scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss";
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special_scheme(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const SpecialScheme* special = find_special_scheme(scheme);
    return special != nullptr ? special->port : std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

bool Url::cannot_have_username_password_port() const {
    return host_kind_ == HostKind::none || host_kind_ == HostKind::empty || scheme_ == "file";
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
    const auto parsed_base = parse(base);
    if (!parsed_base) return std::nullopt;
    return parse(input, &*parsed_base);
}

std::string Url::href() const {
    std::string output = scheme_ + ":";
    if (host_kind_ != HostKind::none) {
        output += "//";
        if (includes_credentials()) {
            output += username_;
            // A password is written only when it is non-empty, so username "u" with an empty
            // password gives "u@".
            if (!password_.empty()) output += ":" + password_;
            output += "@";
        }
        output += host();
    } else if (!opaque_path_ && path_.size() > 1 && path_.front().empty()) {
        // Without this, a path starting with an empty segment would read back as a host.
        output += "/.";
    }
    output += pathname();
    if (query_) output += "?" + *query_;
    if (fragment_) output += "#" + *fragment_;
    return output;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        const auto path_url = parse(pathname());
        if (path_url && (path_url->scheme_ == "http" || path_url->scheme_ == "https" || path_url->scheme_ == "file")) {
            return path_url->origin();
        }
        return "null";
    }
    if (!has_tuple_origin(scheme_)) return "null";
    return scheme_ + "://" + host();
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host() const {
    if (host_kind_ == HostKind::none) return "";
    return port_ ? host_ + ":" + std::to_string(*port_) : host_;
}

std::string Url::hostname() const { return host_; }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const {
    if (opaque_path_) return *opaque_path_;
    std::string output;
    for (const auto& segment : path_) {
        output += "/";
        output += segment;
    }
    return output;
}

// An empty query yields "" here, while href still ends in "?"; hash treats an empty fragment the
// same way.
std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

void Url::set_protocol(std::string_view value) {
    // The ":" is appended so the value ends the way a scheme ends in a full URL.
    parse_with_state_override(std::string(value) + ":", State::scheme_start);
}

void Url::set_username(std::string_view value) {
    if (cannot_have_username_password_port()) return;
    assign_username(value);
}

void Url::set_password(std::string_view value) {
    if (cannot_have_username_password_port()) return;
    assign_password(value);
}

void Url::set_host(std::string_view value) {
    if (has_opaque_path()) return;
    parse_with_state_override(value, State::host);
}

void Url::set_hostname(std::string_view value) {
    if (has_opaque_path()) return;
    parse_with_state_override(value, State::hostname);
}

void Url::set_port(std::string_view value) {
    if (cannot_have_username_password_port()) return;
    if (value.empty()) {
        port_.reset();
        return;
    }
    parse_with_state_override(value, State::port);
}

void Url::set_pathname(std::string_view value) {
    if (has_opaque_path()) return;
    // The segments are cleared first, so the override parse starts from no segments.
    path_.clear();
    parse_with_state_override(value, State::path_start);
}

void Url::set_search(std::string_view value) { set_query_or_fragment(query_, '?', State::query, value); }

void Url::set_hash(std::string_view value) { set_query_or_fragment(fragment_, '#', State::fragment, value); }

// The search and hash setters differ only in the component, its leading character and the state.
void Url::set_query_or_fragment(std::optional<std::string>& component, char leading, State state,
                                std::string_view value) {
    if (value.empty()) {
        component.reset();
        // Once the component is gone, the opaque path may be the URL's last part, hence the strip.
        strip_trailing_spaces_from_opaque_path();
        return;
    }
    if (value.front() == leading) value.remove_prefix(1);
    component.emplace();
    parse_with_state_override(value, state);
}

// The parser strips trailing spaces from its input, so an opaque path ending in spaces would lose
// them on a reparse once nothing follows it; taking them off here keeps the serialisation stable.
void Url::strip_trailing_spaces_from_opaque_path() {
    if (!opaque_path_ || fragment_ || query_) return;
    const auto end = opaque_path_->find_last_not_of(' ');
    // "abc  " keeps "abc". A path of only spaces becomes empty, because npos maps to erasing from
    // 0.
    opaque_path_->erase(end == std::string::npos ? 0 : end + 1);
}

void Url::assign_opaque_path(std::string path) {
    // Clearing path_ keeps path_segments empty whenever the path is opaque.
    path_.clear();
    opaque_path_ = std::move(path);
}

void Url::assign_username(std::string_view value) {
    // The bytes are first made valid UTF-8 and then encoded: "a b" becomes "a%20b" and an
    // ill-formed byte becomes "%EF%BF%BD".
    username_ = utf8_percent_encode(decode_utf8_lossy(value), PercentEncodeSet::userinfo);
}

void Url::assign_password(std::string_view value) {
    password_ = utf8_percent_encode(decode_utf8_lossy(value), PercentEncodeSet::userinfo);
}

}  // namespace pos::support
