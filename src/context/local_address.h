#pragma once

#include <string>
#include <string_view>

#include "support/url.h"

namespace pos::context {

// The URI scheme under which the web view serves the application's own pages: the first label of
// the asset host, in lower case ("quorel-asset" for "quorel-asset.localhost").
std::string asset_scheme_of(std::string_view asset_host);

// Whether a calling address is one of the application's own local pages: the asset scheme with
// the host "localhost", any port and any path. The asset host over http or https is not local:
// the web view does not serve that host, so such a page would have come from elsewhere.
bool is_local_address(const support::Url& address, std::string_view asset_scheme);

}  // namespace pos::context
