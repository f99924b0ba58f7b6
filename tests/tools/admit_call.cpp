// Decides one command call against the access-control tables of the program's real context and prints the
// decision as one JSON line:
//   admit-call COMMAND WINDOW_LABEL WEBVIEW_LABEL CALLING_ADDRESS
//   {"admitted":true,"grants":["local"|"remote",...]}  or  {"refused":"<text>"}
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "context/app_context.h"
#include "context/build_settings.h"
#include "context/call_admission.h"
#include "context/embedded_asset_table.h"
#include "support/url.h"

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
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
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
    return out + '"';
}

std::string decision_json(const pos::context::AdmissionDecision& decision) {
    if (!decision) {
        return fmt::format("{{\"refused\":{}}}", json_string(decision.error().message));
    }
    std::string grants;
    for (const auto& grant : decision->value_or(std::vector<pos::context::CommandGrant>{})) {
        grants +=
            fmt::format("{}\"{}\"", grants.empty() ? "" : ",", grant.origin.is_local() ? "local" : "remote");
    }
    return fmt::format("{{\"admitted\":true,\"grants\":[{}]}}", grants);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: admit-call COMMAND WINDOW_LABEL WEBVIEW_LABEL CALLING_ADDRESS\n", stderr);
        return 2;
    }
    const auto address = pos::support::Url::parse(argv[4]);
    if (!address) {
        std::fprintf(stderr, "admit-call: the calling address is not a valid URL: %s\n", argv[4]);
        return 2;
    }
    const auto context = pos::context::build_generated_context(pos::context::built_in_asset_table());
    const auto decision = pos::context::admit_call(context.authority, pos::context::ASSET_SCHEME, argv[1],
                                                   argv[2], argv[3], *address);
    std::puts(decision_json(decision).c_str());
    return 0;
}
