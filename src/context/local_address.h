#pragma once

#include <string_view>

#include "support/url.h"

namespace pos::context {

// Whether a calling address is one of the application's own local pages: the asset scheme (the
// first label of the asset host, ASSET_SCHEME) with the host "localhost", any port and any path. The asset
// host over http or https is not local: the web view does not serve that host, so such a page would have come
// from elsewhere.
bool is_local_address(const support::Url& address, std::string_view asset_scheme);

}  // namespace pos::context
