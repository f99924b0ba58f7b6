// Decides one command call against the access-control tables of the program's real context and
// prints the decision as one JSON line:
//   admit-call COMMAND WINDOW_LABEL WEBVIEW_LABEL CALLING_ADDRESS
//   {"admitted":true,"grants":["local"|"remote",...]}  or  {"refused":"<text>"}
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.h"
#include "context/build_settings.h"
#include "context/call_admission.h"
#include "context/embedded_asset_table.h"
#include "support/json_writer.h"
#include "support/url.h"

namespace {

// An error becomes `{"refused":...}`; otherwise an absent grant list prints as an empty array, and
// each grant is "local" or "remote" by its origin.
std::string decision_json(const pos::context::AdmissionDecision& decision) {
    if (!decision) {
        return fmt::format("{{\"refused\":{}}}", pos::support::json_string(decision.error().message));
    }
    std::vector<std::string> grants;
    for (const auto& grant : decision->value_or(std::vector<pos::context::CommandGrant>{})) {
        grants.emplace_back(grant.origin.is_local() ? "local" : "remote");
    }
    return fmt::format("{{\"admitted\":true,\"grants\":{}}}", pos::support::json_string_array(grants));
}

}  // namespace

int main(int argc, char** argv) {
    // Four operands plus the program name; anything else is a usage error with exit code 2.
    if (argc != 5) {
        std::fputs("usage: admit-call COMMAND WINDOW_LABEL WEBVIEW_LABEL CALLING_ADDRESS\n", stderr);
        return 2;
    }
    // The address is checked before the context is built, so a bad URL exits 2 without building
    // it.
    const auto address = pos::support::Url::parse(argv[4]);
    if (!address) {
        std::fprintf(stderr, "admit-call: the calling address is not a valid URL: %s\n", argv[4]);
        return 2;
    }
    const auto context = pos::context::build_generated_context(pos::context::built_in_asset_table());
    const auto decision = pos::context::admit_call(context.authority, pos::context::ASSET_SCHEME, argv[1],
                                                   argv[2], argv[3], *address);
    // `puts` adds the line's newline; the exit code is 0 for admitted and refused alike.
    std::puts(decision_json(decision).c_str());
    return 0;
}
