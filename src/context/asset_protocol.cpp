/*
 * Serves the embedded assets for the asset origin. The request address is cut to its path and
 * percent-decoded into an asset name, which is turned into candidate keys tried in a fixed order.
 * The first stored asset is returned with a content type, or a 500 answer carries the lookup
 * error.
 */
#include "context/asset_protocol.h"

#include <fmt/format.h>

#include <array>

#include "context/build_settings.h"
#include "context/content_type.h"
#include "support/percent_encoding.h"
#include "support/text.h"

namespace pos::context {
namespace {

// The part of the address after the asset origin, up to its query or fragment; empty for an
// address elsewhere (another host of the asset scheme included).
std::string_view request_path_of(std::string_view address) {
    // Drops the query and fragment first, so a query such as "?v=2" does not change the path
    // looked up.
    address = address.substr(0, address.find_first_of("?#"));
    if (!address.starts_with(ASSET_ORIGIN)) return {};
    return address.substr(ASSET_ORIGIN.size());
}

std::string asset_name_of(std::string_view request_path) {
    // One trailing slash goes, so "docs/" tries "docs.html" and then "docs/index.html"; a path of
    // "/" becomes empty and so becomes index.html.
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string name = support::decode_utf8_lossy(support::percent_decode(request_path));
    if (name.empty()) return "index.html";
    // Only one leading slash is removed here; make_asset_key skips any further empty segments.
    if (name.starts_with('/')) name.erase(0, 1);
    return name;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string make_asset_key(std::string_view name) {
    std::string key;
    while (!name.empty()) {
        const std::size_t end = name.find_first_of("/\\");
        const std::string_view segment = name.substr(0, end);
        // Empty segments from doubled or edge separators leave no trace, and neither do "."
        // segments, so "a\./b//c" becomes "/a/b/c".
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
        }
        if (end == std::string_view::npos) break;
        name.remove_prefix(end + 1);
    }
    return key.empty() ? "/" : key;
}

std::expected<ResolvedAsset, std::string> resolve_asset(const Assets& assets, std::string_view request_path) {
    const std::string name = asset_name_of(request_path);
    // The last candidate is always index.html, so an unknown path gets the index page whenever one
    // is stored.
    const std::array candidates = {make_asset_key(name), make_asset_key(name + ".html"),
                                   make_asset_key(name + "/index.html"), make_asset_key("index.html")};
    for (const std::string& key : candidates) {
        auto bytes = assets.get_asset(key);
        if (!bytes) continue;
        // A page is served as valid UTF-8 text.
        if (key.ends_with(".html")) bytes = bytes_of(support::decode_utf8_lossy(text_of(*bytes)));
        // The type comes from the bytes and the requested name, not from the key that matched.
        std::string content_type = detect_content_type(*bytes, name);
        return ResolvedAsset{std::move(*bytes), key, std::move(content_type)};
    }
    return std::unexpected(fmt::format("asset not found: {}", name));
}

AssetResponse serve_asset_request(const Assets& assets, std::string_view window_origin,
                                  const AssetRequest& request) {
    auto resolved = resolve_asset(assets, request_path_of(request.address));
    if (!resolved) {
        // A failed lookup still carries the allow-origin header, with the error text as a
        // plain-text body.
        return AssetResponse{.status = 500,
                             .reason = "Internal Server Error",
                             .headers = {{"Content-Type", "text/plain"},
                                         {"Access-Control-Allow-Origin", std::string(window_origin)}},
                             .body = bytes_of(resolved.error())};
    }
    return AssetResponse{.status = 200,
                         .reason = "OK",
                         .headers = {{"Access-Control-Allow-Origin", std::string(window_origin)},
                                     {"Content-Type", std::move(resolved->content_type)}},
                         .body = std::move(resolved->bytes)};
}

}  // namespace pos::context
