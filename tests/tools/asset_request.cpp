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

#include "context/app_context.h"
#include "context/asset_protocol.h"

namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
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
        const std::string origin = window_origin(context.config.windows.front().url);
        const AssetResponse response = serve_asset_request(
            *context.assets, origin,
            AssetRequest{.method = argv[1], .address = argv[2], .headers = {}, .body = {}});

        std::string headers;
        for (const auto& [name, value] : response.headers) {
            if (!headers.empty()) headers += ',';
            headers += fmt::format("[{},{}]", json_string(name), json_string(value));
        }
        std::printf("%s\n", fmt::format(R"({{"status":{},"headers":[{}],"body_base64":"{}"}})",
                                        response.status, headers, base64(response.body))
                                .c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "asset-request: %s\n", error.what());
        return 1;
    }
    return 0;
}
