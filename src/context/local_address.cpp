#include "context/local_address.h"

namespace pos::context {

// The asset pages are served under a custom scheme registered with the web view, never over the
// network. A configured frontend address would be a second kind of local page, but the frontend
// here is the embedded files of that same scheme; and the program registers no scheme of its own
// whose "<scheme>.localhost" pages could count. So the asset scheme is the whole test.
bool is_local_address(const support::Url& address, std::string_view asset_scheme) {
    // The URL parser keeps the host of a custom (not special) scheme as an opaque host, so it is
    // compared as written; an IP address never qualifies.
    const auto kind = address.host_kind();
    return address.scheme() == asset_scheme &&
           (kind == support::Url::HostKind::opaque || kind == support::Url::HostKind::domain) &&
           address.hostname() == "localhost";
}

}  // namespace pos::context
