// url-parse INPUT [BASE]
//
// Parses INPUT (against BASE when given) and prints one JSON line with the URL API's getters, or
// {"failure":true} when the input, or the base, does not parse.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "support/url.h"

namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\u{:04x}", byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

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
        out += json_string(name) + ":" + json_string(value);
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
