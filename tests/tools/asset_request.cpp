// Asks the asset origin of a freshly built context for one address and prints the answer as one
// JSON line: {"status":200,"headers":[["Name","value"],...],"body_base64":"..."}.
//
//   asset-request METHOD ADDRESS

#include <fmt/format.h>
#include <glib.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "context/asset_protocol.h"
#include "support/json_writer.h"

namespace {

std::string base64(const std::vector<std::uint8_t>& bytes) {
    // g_base64_encode returns text allocated by GLib; the unique_ptr frees it with g_free after
    // the return statement has copied it into the std::string.
    const std::unique_ptr<gchar, decltype(&g_free)> encoded(g_base64_encode(bytes.data(), bytes.size()),
                                                            &g_free);
    return encoded.get();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: asset-request METHOD ADDRESS\n", stderr);
        return 2;
    }
    try {
        using namespace pos::context;
        const AppContext context = build_generated_context(built_in_asset_table());
        // The request is served for the origin of the first configured window's address, so
        // front() needs the config to hold at least one window.
        const std::string origin = window_origin(context.config.windows.front().url);
        // Only the method and the address come from the command line; the request's headers and
        // body stay empty.
        const AssetResponse response = serve_asset_request(
            *context.assets, origin,
            AssetRequest{.method = argv[1], .address = argv[2], .headers = {}, .body = {}});

        std::string headers;
        for (const auto& [name, value] : response.headers) {
            // Every pair but the first gets a comma before it, and each name and value is written
            // as a JSON string, so the array stays valid JSON.
            if (!headers.empty()) headers += ',';
            headers +=
                fmt::format("[{},{}]", pos::support::json_string(name), pos::support::json_string(value));
        }
        // Doubled braces print as literal braces in fmt. The base64 text is placed between quotes
        // without escaping.
        fmt::print(R"({{"status":{},"headers":[{}],"body_base64":"{}"}})"
                   "\n",
                   response.status, headers, base64(response.body));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "asset-request: %s\n", error.what());
        return 1;
    }
    return 0;
}
