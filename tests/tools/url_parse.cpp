// url-parse INPUT [BASE]
//
// Parses INPUT (against BASE when given) and prints one JSON line with the URL API's getters, or
// {"failure":true} when the input, or the base, does not parse.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/json_writer.h"
#include "support/url.h"

namespace {

std::string json_line(const pos::support::Url& url) {
    const std::pair<std::string_view, std::string> members[] = {
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},         {"origin", url.origin()},
    };
    std::string out = "{";
    for (const auto& [name, value] : members) {
        if (out.size() > 1) out.push_back(',');
        out += pos::support::json_string(name) + ":" + pos::support::json_string(value);
    }
    out.push_back('}');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: url-parse INPUT [BASE]\n", stderr);
        return 2;
    }
    const std::optional<pos::support::Url> url =
        argc == 3 ? pos::support::Url::parse(argv[1], std::string_view(argv[2])) : pos::support::Url::parse(argv[1]);
    const std::string line = url ? json_line(*url) : R"({"failure":true})";
    std::fputs((line + "\n").c_str(), stdout);
    return 0;
}
