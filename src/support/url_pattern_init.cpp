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
    if (!base)
        return std::unexpected(UrlPatternError{fmt::format("invalid base URL \"{}\"", *init.base_url)});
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
    if (auto applied = apply_base_url(init, type, result, base); !applied)
        return std::unexpected(applied.error());

    // Each part the init names replaces what the base URL gave.
    std::optional<UrlPatternError> error;
    const auto store = [&error](std::optional<std::string>& slot, Text value) {
        if (!value) {
            error = value.error();
            return false;
        }
        slot = std::move(*value);
        return true;
    };
    if (init.protocol &&
        !store(result.protocol, keep_or(type, strip_suffix(*init.protocol, ':'), canonicalize_protocol))) {
        return std::unexpected(*error);
    }
    if (init.username && !store(result.username, keep_or(type, *init.username, canonicalize_username))) {
        return std::unexpected(*error);
    }
    if (init.password && !store(result.password, keep_or(type, *init.password, canonicalize_password))) {
        return std::unexpected(*error);
    }
    if (init.hostname && !store(result.hostname, keep_or(type, *init.hostname, canonicalize_hostname))) {
        return std::unexpected(*error);
    }
    if (init.port && !store(result.port, type == InitType::pattern
                                             ? Text(*init.port)
                                             : canonicalize_port(*init.port, result.protocol.value_or("")))) {
        return std::unexpected(*error);
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative path is resolved against the base's directory, as URL parsing would; a base
        // with an opaque path has no directory.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            const std::string base_path = base_url_string(base->pathname(), type);
            if (const auto slash = base_path.rfind('/'); slash != std::string::npos) {
                pathname = base_path.substr(0, slash + 1) + pathname;
            }
        }
        if (!store(result.pathname, process_pathname(pathname, result.protocol.value_or(""), type))) {
            return std::unexpected(*error);
        }
    }
    if (init.search &&
        !store(result.search, keep_or(type, strip_prefix(*init.search, '?'), canonicalize_search))) {
        return std::unexpected(*error);
    }
    if (init.hash && !store(result.hash, keep_or(type, strip_prefix(*init.hash, '#'), canonicalize_hash))) {
        return std::unexpected(*error);
    }
    return result;
}

}  // namespace pos::support::urlpattern
