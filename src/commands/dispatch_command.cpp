/*
 * Matches a call's command name to one of three commands, reads that command's arguments from the
 * call in a fixed order, runs it from the given set, and sends exactly one reply through the
 * call's responder. An argument error becomes the rejection, and the command then never runs. A
 * foreign name returns false and leaves the responder inside the call, so the call is dropped
 * unanswered.
 */
#include "commands/dispatch_command.h"

#include <optional>
#include <string_view>

#include "commands/read_argument.h"
#include "support/json_writer.h"

namespace pos::commands {
namespace {

enum class OwnCommand { list_printers, print_raw, print_tcp_raw };

// Exact bytes only: no case folding, trimming or normalisation, so a look-alike name stays foreign.
std::optional<OwnCommand> match_command(std::string_view name) {
    // Switching on the length first means each name is compared with at most two literals; a
    // 9-byte name, for example, is only compared with "print_raw".
    switch (name.size()) {
        case 9:
            if (name == "print_raw") return OwnCommand::print_raw;
            break;
        case 13:
            if (name == "list_printers") return OwnCommand::list_printers;
            if (name == "print_tcp_raw") return OwnCommand::print_tcp_raw;
            break;
        default: break;
    }
    return std::nullopt;
}

CommandReply reply_for(const CommandResult<void>& result) {
    if (!result) return CommandReply::rejection(result.error().message);
    // A command with no value succeeds with JSON null as its value.
    return CommandReply::success_json(std::string(support::kJsonNull));
}

CommandReply reply_for(const CommandResult<std::vector<std::string>>& result) {
    if (!result) return CommandReply::rejection(result.error().message);
    // The printer names go back as one JSON array of strings, in the listing's order.
    return CommandReply::success_json(support::json_string_array(*result));
}

CommandReply run_print_raw(const CommandSet& commands, CallArguments& arguments, const MatchedGrants& grants) {
    constexpr std::string_view name = "print_raw";
    // Arguments are read in this order, and the first failure returns at once, so a bad
    // printerName is reported even when data is bad too.
    auto printer_name = read_argument<std::string>(name, "printerName", arguments, grants);
    if (!printer_name) return CommandReply::rejection(printer_name.error().message);
    auto data = read_argument<Payload>(name, "data", arguments, grants);
    if (!data) return CommandReply::rejection(data.error().message);
    return reply_for(commands.print_raw(std::move(*printer_name), std::move(*data)));
}

CommandReply run_print_tcp_raw(const CommandSet& commands, CallArguments& arguments, const MatchedGrants& grants) {
    constexpr std::string_view name = "print_tcp_raw";
    auto host = read_argument<std::string>(name, "host", arguments, grants);
    if (!host) return CommandReply::rejection(host.error().message);
    auto port = read_argument<std::uint16_t>(name, "port", arguments, grants);
    if (!port) return CommandReply::rejection(port.error().message);
    auto data = read_argument<Payload>(name, "data", arguments, grants);
    if (!data) return CommandReply::rejection(data.error().message);
    return reply_for(commands.print_tcp_raw(std::move(*host), *port, std::move(*data)));
}

}  // namespace

bool dispatch_command_with(const CommandSet& commands, CommandCall call) {
    const auto command = match_command(call.request.command);
    if (!command) return false;

    CommandReply reply = [&] {
        // The listing takes no argument, so its body is never looked at, whatever it holds.
        if (*command == OwnCommand::list_printers) return reply_for(commands.list_printers());
        // The arguments are built only after the listing's early return, so a body is read only
        // for commands that take arguments.
        CallArguments arguments(call.request);
        if (*command == OwnCommand::print_raw) return run_print_raw(commands, arguments, call.matched_grants);
        return run_print_tcp_raw(commands, arguments, call.matched_grants);
    }();
    // send_reply consumes the responder, so this call cannot be answered a second time.
    send_reply(std::move(call.responder), std::move(reply));
    return true;
}

bool dispatch_command(CommandCall call) { return dispatch_command_with(program_commands(), std::move(call)); }

bool dispatch_command_once(CommandCall&& call) {
    // After this move, the caller's object holds a responder without a sink, so it can no longer
    // answer the call.
    CommandCall owned = std::move(call);
    return dispatch_command(std::move(owned));
}

}  // namespace pos::commands
