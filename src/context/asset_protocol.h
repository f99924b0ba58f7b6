#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_request.h"
#include "context/assets.h"

namespace pos::context {

// The bytes to serve for one request path, the key that found them and their content type.
struct ResolvedAsset {
    std::vector<std::uint8_t> bytes;
    std::string key;
    std::string content_type;
};

// Answers one request of the asset origin (ASSET_ORIGIN) from the assets. Only the address is
// looked at: every method, header set and body gets the same answer. Every answer allows the
// window origin (the start address's origin) to read it.
AssetResponse serve_asset_request(const Assets& assets, std::string_view window_origin,
                                  const AssetRequest& request);

// Finds what to serve for a request path ("/index.html"), falling back to the name with ".html",
// then with "/index.html", then to "index.html"; the error is "asset not found: <asset name>".
std::expected<ResolvedAsset, std::string> resolve_asset(const Assets& assets, std::string_view request_path);

// The key under which an asset name is stored: "/" and the name's segments, split at "/" and
// "\", without empty and "." segments ("index.html" -> "/index.html").
std::string make_asset_key(std::string_view name);

}  // namespace pos::context
