#include "shell/bridge/accept_call.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "context/build_settings.h"
#include "context/call_admission.h"
#include "context/plugin_command.h"
#include "platform/standard_error.h"
#include "shell/bridge/builtin_plugins.h"
#include "shell/bridge/script_bridge.h"
#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

// Compares every byte whatever the first difference, so the time taken tells nothing of the key.
bool same_key(std::string_view received, std::string_view expected) {
    if (received.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < received.size(); ++i) {
        difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
    }
    return difference == 0;
}

// The received key only, quoted so that whatever a page sent stays on one line.
void report_wrong_key(std::string_view received) {
    platform::write_standard_error(fmt::format(
        "script bridge: dropped a call that carried a wrong call key: {}\n", support::json_string(received)));
}

// The route of one call, used at most once: by the responder, or by the bridge when the responder
// was dropped unanswered or the handler threw.
class OnceRoute {
public:
    explicit OnceRoute(ReplyRoute route) : route_(std::move(route)) {}

    void deliver(commands::CommandReply reply) {
        if (!route_) return;
        auto route = std::move(*route_);
        route_.reset();
        route(std::move(reply));
    }

private:
    std::optional<ReplyRoute> route_;
};

std::string failure_reason(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

void dispatch(WebViewBridge& bridge, BridgeCall call, const std::shared_ptr<OnceRoute>& route) {
    BridgeShared& shared = bridge.shared();
    if (shared.authority == nullptr) {
        route->deliver(
            commands::CommandReply::rejection(fmt::format("Command {} not allowed by ACL", call.command)));
        return;
    }
    auto decision = context::admit_call(*shared.authority, context::ASSET_SCHEME, call.command,
                                        bridge.window_label(), bridge.webview_label(), call.calling_address);
    if (!decision) {
        route->deliver(commands::CommandReply::rejection(decision.error().message));
        return;
    }

    commands::CommandResponder responder(
        commands::ReplyAddress{bridge.webview_label(), call.command, call.success_callback,
                               call.error_callback},
        [route](const commands::ReplyAddress&, commands::CommandReply reply) {
            route->deliver(std::move(reply));
        });
    const std::string command = call.command;
    commands::CommandCall command_call{
        commands::CommandRequest{std::move(call.command), std::move(call.body), bridge.webview_label(),
                                 std::move(call.headers)},
        std::move(responder), std::move(*decision)};

    if (const auto plugin = context::parse_plugin_command(command)) {
        if (!run_builtin_plugin(*plugin, command_call, bridge.parked_answers())) {
            route->deliver(
                commands::CommandReply::rejection(fmt::format("Command {} not found", plugin->command)));
        }
        return;
    }
    const bool taken = shared.command_handler && shared.command_handler(std::move(command_call));
    if (!taken)
        route->deliver(commands::CommandReply::rejection(fmt::format("Command {} not found", command)));
}

}  // namespace

void accept_call(WebViewBridge& bridge, BridgeCall call, ReplyRoute route) {
    if (!same_key(call.call_key, bridge.shared().call_key)) {
        // Not even a failure to report leads to an answer here.
        try {
            report_wrong_key(call.call_key);
        } catch (...) {
        }
        return;
    }
    const auto once = std::make_shared<OnceRoute>(std::move(route));
    std::string command;
    try {
        command = call.command;
        dispatch(bridge, std::move(call), once);
    } catch (...) {
        // A call must not hang because its command or its reply could not be completed.
        try {
            once->deliver(commands::CommandReply::rejection(
                fmt::format("Command {} failed: {}", command, failure_reason(std::current_exception()))));
        } catch (...) {
        }
    }
}

}  // namespace pos::shell::bridge
