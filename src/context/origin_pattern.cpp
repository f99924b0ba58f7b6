#include "context/origin_pattern.h"

#include <exception>
#include <utility>

namespace pos::context {

std::expected<CallerOrigin::Remote, std::string> compile_origin_pattern(std::string_view text) {
    auto init = support::UrlPattern::parse_constructor_string(text);
    if (!init) {
        return std::unexpected("it is not a valid URL pattern");
    }
    // A host written without a port means the default port, not any port.
    if (init->hostname && !init->port) {
        init->port = "";
    }
    if (!init->search || init->search->empty()) {
        init->search = "*";
    }
    if (!init->hash || init->hash->empty()) {
        init->hash = "*";
    }
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
        init->pathname = "*";
    }
    auto pattern = support::UrlPattern::create(*init);
    if (!pattern) {
        return std::unexpected("its components do not compile as a URL pattern");
    }
    return CallerOrigin::Remote{.source = std::string(text), .pattern = std::move(*pattern)};
}

bool origin_pattern_matches(const CallerOrigin::Remote& origin, const support::Url& address) {
    try {
        return origin.pattern.test(address);
    } catch (const std::exception&) {
        // A matcher that gives up (on resources, say) must not admit the call.
        return false;
    }
}

}  // namespace pos::context
