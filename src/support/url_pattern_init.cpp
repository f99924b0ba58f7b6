#include "support/url_pattern_init.h"

#include <fmt/format.h>

#include "support/url.h"
#include "support/url_pattern_canonicalize.h"
#include "support/url_pattern_generate.h"

namespace pos::support::urlpattern {
namespace {

using Text = std::expected<std::string, UrlPatternError>;

// A base URL's part becomes fixed text in a pattern, so pattern syntax in it is escaped.
std::string base_url_string(std::string_view value, InitType type) {
    return type == InitType::pattern ? escape_pattern_string(value) : std::string(value);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) return false;
    if (input.front() == '/') return true;
    if (type == InitType::url) return false;
    if (input.size() < 2) return false;
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view strip_prefix(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return value;
}
std::string_view strip_suffix(std::string_view value, char c) {
    if (!value.empty() && value.back() == c) value.remove_suffix(1);
    return value;
}

Text keep_or(InitType type, std::string_view value, Text (*canonicalize)(std::string_view)) {
    if (type == InitType::pattern) return std::string(value);
    return canonicalize(value);
}

Text process_pathname(std::string_view pathname, std::string_view protocol, InitType type) {
    if (type == InitType::pattern) return std::string(pathname);
    // No protocol at all is taken as the common case, a special one.
    if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(pathname);
    return canonicalize_opaque_pathname(pathname);
}

// Fills in the parts that the base URL gives and the init does not override: a part of the
// init replaces the base's parts from that one on (protocol, hostname, port, pathname, search,
// hash in that order); user name and password come from the base only when matching.
std::expected<void, UrlPatternError> apply_base_url(const UrlPatternInit& init, InitType type,
                                                    UrlPatternInit& result, std::optional<Url>& base) {
    if (!init.base_url) return {};
    base = Url::parse(*init.base_url);
    if (!base) return std::unexpected(UrlPatternError{fmt::format("invalid base URL \"{}\"", *init.base_url)});
    const Url& url = *base;
    const bool has_protocol = init.protocol.has_value();
    const bool has_hostname = has_protocol || init.hostname.has_value();
    const bool has_port = has_hostname || init.port.has_value();
    const bool has_pathname = has_port || init.pathname.has_value();
    const bool has_search = has_pathname || init.search.has_value();
    const bool has_hash = has_search || init.hash.has_value();
    if (!has_protocol) result.protocol = base_url_string(url.scheme(), type);
    if (type != InitType::pattern && !has_port && !init.username) {
        result.username = base_url_string(url.username(), type);
    }
    if (type != InitType::pattern && !has_port && !init.username && !init.password) {
        result.password = base_url_string(url.password(), type);
    }
    if (!has_hostname) result.hostname = base_url_string(url.hostname(), type);
    if (!has_port) result.port = url.port();
    if (!has_pathname) result.pathname = base_url_string(url.pathname(), type);
    if (!has_search) result.search = base_url_string(url.query().value_or(std::string()), type);
    if (!has_hash) result.hash = base_url_string(url.fragment().value_or(std::string()), type);
    return {};
}

}  // namespace

std::expected<UrlPatternInit, UrlPatternError> process_init(const UrlPatternInit& init, InitType type) {
    UrlPatternInit result;
    if (type == InitType::url) {
        result = UrlPatternInit{"", "", "", "", "", "", "", "", std::nullopt};
    }
    std::optional<Url> base;
    if (auto applied = apply_base_url(init, type, result, base); !applied) return std::unexpected(applied.error());

    if (init.protocol) {
        const std::string_view stripped = strip_suffix(*init.protocol, ':');
        auto value = keep_or(type, stripped, canonicalize_protocol);
        if (!value) return std::unexpected(value.error());
        result.protocol = std::move(*value);
    }
    if (init.username) {
        auto value = keep_or(type, *init.username, canonicalize_username);
        if (!value) return std::unexpected(value.error());
        result.username = std::move(*value);
    }
    if (init.password) {
        auto value = keep_or(type, *init.password, canonicalize_password);
        if (!value) return std::unexpected(value.error());
        result.password = std::move(*value);
    }
    if (init.hostname) {
        auto value = keep_or(type, *init.hostname, canonicalize_hostname);
        if (!value) return std::unexpected(value.error());
        result.hostname = std::move(*value);
    }
    if (init.port) {
        Text value = type == InitType::pattern ? Text(*init.port)
                                               : canonicalize_port(*init.port, result.protocol.value_or(""));
        if (!value) return std::unexpected(value.error());
        result.port = std::move(*value);
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative path is resolved against the base's directory, as URL parsing would.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            const std::string base_path = base_url_string(base->pathname(), type);
            if (const auto slash = base_path.rfind('/'); slash != std::string::npos) {
                pathname = base_path.substr(0, slash + 1) + pathname;
            }
        }
        auto value = process_pathname(pathname, result.protocol.value_or(""), type);
        if (!value) return std::unexpected(value.error());
        result.pathname = std::move(*value);
    }
    if (init.search) {
        auto value = keep_or(type, strip_prefix(*init.search, '?'), canonicalize_search);
        if (!value) return std::unexpected(value.error());
        result.search = std::move(*value);
    }
    if (init.hash) {
        auto value = keep_or(type, strip_prefix(*init.hash, '#'), canonicalize_hash);
        if (!value) return std::unexpected(value.error());
        result.hash = std::move(*value);
    }
    return result;
}

}  // namespace pos::support::urlpattern
