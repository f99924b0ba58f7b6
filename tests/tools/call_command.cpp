// call-command: runs one command call through the program's dispatcher, as the script bridge would.
//
//   call-command [--bytes] NAME  < body
//
// Standard input is the argument body: JSON text (an empty input counts as an empty object, as an
// empty request body does), or with --bytes the input's bytes as a raw byte body. One line goes to
// standard output: {"ok":V} or {"error":V} with the reply's JSON value, or {"unanswered":true} when
// the dispatcher did not take the call; the exit code is then 0. Input that is not JSON, or a wrong
// command line, is a usage error: a message on standard error, nothing on standard output, exit
// code 2, and the dispatcher is not called.

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatch_command.h"
#include "commands/json_body.h"

namespace {

using pos::commands::CommandReply;

constexpr int kUsageError = 2;

int usage_error(std::string_view message) {
    fmt::print(stderr, "call-command: {}\nusage: call-command [--bytes] NAME < body\n", message);
    return kUsageError;
}

std::string read_standard_input() {
    std::ios::sync_with_stdio(false);
    std::cin >> std::noskipws;
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

// The reply's value as JSON text. Raw bytes, which no command of the program answers with, are
// written as an array of their numbers.
std::string reply_value(const CommandReply& reply) {
    if (const auto* rejection = std::get_if<CommandReply::Rejection>(&reply.outcome))
        return rejection->value.text;
    const auto& success = std::get<CommandReply::Success>(reply.outcome);
    if (const auto* json = std::get_if<CommandReply::Json>(&success.value)) return json->text;
    return fmt::format("[{}]", fmt::join(std::get<std::vector<std::uint8_t>>(success.value), ","));
}

}  // namespace

int main(int argc, char** argv) {
    bool raw = false;
    std::optional<std::string> name;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--bytes") {
            raw = true;
        } else if (!name) {
            name = std::string(arg);
        } else {
            return usage_error(fmt::format("unexpected argument '{}'", arg));
        }
    }
    if (!name) return usage_error("missing command name");

    std::string input = read_standard_input();
    pos::commands::ArgumentBody body;
    if (raw) {
        body = pos::commands::raw_body(std::vector<std::uint8_t>(input.begin(), input.end()));
    } else {
        if (input.empty()) input = "{}";
        // The same check that the script bridge makes of every body a page sends.
        auto json = pos::commands::read_json_body(input);
        if (!json) return usage_error(fmt::format("standard input is not JSON: {}", json.error()));
        body = std::move(*json);
    }

    std::optional<CommandReply> answer;
    pos::commands::CommandResponder responder(
        {"main", *name, 0, 1},
        [&answer](const pos::commands::ReplyAddress&, CommandReply reply) { answer = std::move(reply); });
    const bool taken =
        pos::commands::dispatch_command({pos::commands::CommandRequest{*name, std::move(body), "main", {}},
                                         std::move(responder), std::vector<pos::context::CommandGrant>{}});

    if (!taken || !answer) {
        fmt::print("{{\"unanswered\":true}}\n");
    } else {
        fmt::print("{{\"{}\":{}}}\n", answer->is_success() ? "ok" : "error", reply_value(*answer));
    }
    return 0;
}
