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
#include "shell/bridge/run_builtin_plugin.h"
#include "shell/bridge/script_bridge.h"
#include "support/json_writer.h"

namespace pos::shell::bridge {
namespace {

// How much of a wrong key the standard-error line quotes: a key of the run's own length (20)
// stays whole, while a page that sends a megabyte of key does not write a megabyte a line.
constexpr std::size_t WRONG_KEY_SHOWN_BYTES = 64;

// Compares every byte whatever the first difference, so the time taken tells nothing of the key.
bool same_key(std::string_view received, std::string_view expected) {
    if (received.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < received.size(); ++i) {
        difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
    }
    return difference == 0;
}

// The received key only, quoted so that whatever a page sent stays on one line, and cut (between
// two characters) where it is long.
void report_wrong_key(std::string_view received) {
    if (received.size() <= WRONG_KEY_SHOWN_BYTES) {
        platform::write_standard_error(
            fmt::format("script bridge: dropped a call that carried a wrong call key of {} bytes: {}\n",
                        received.size(), support::json_string(received)));
        return;
    }
    std::size_t cut = WRONG_KEY_SHOWN_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(received[cut]) & 0xC0) == 0x80) --cut;
    platform::write_standard_error(fmt::format(
        "script bridge: dropped a call that carried a wrong call key of {} bytes, the first {} of them: {}\n",
        received.size(), cut, support::json_string(received.substr(0, cut))));
}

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

commands::CommandReply failed(std::string_view command, std::exception_ptr failure) {
    return commands::CommandReply::rejection(
        fmt::format("Command {} failed: {}", command, failure_reason(std::move(failure))));
}

// The route of one admitted call, used once: by the responder, or by the bridge (a refusal, a
// failure, a handler that threw). A call whose route goes unused to its end is rejected then, so
// that no page waits for ever on a responder that was dropped. A started call tells its memory how
// it ended, for the repeats.
class OnceRoute {
public:
    OnceRoute(CallRoute route, std::string command)
        : route_(std::move(route)), command_(std::move(command)) {}
    OnceRoute(const OnceRoute&) = delete;
    OnceRoute& operator=(const OnceRoute&) = delete;

    ~OnceRoute() {
        if (!route_ || !rejects_when_dropped_) return;
        try {
            deliver(commands::CommandReply::rejection(
                fmt::format("Command {} failed: no answer was given", command_)));
        } catch (...) {
        }
    }

    void remember_as(std::weak_ptr<StartedCalls> calls, CallIdentity identity) {
        calls_ = std::move(calls);
        identity_ = std::move(identity);
    }

    // A repeat that waits for its first attempt is let go unanswered if the wait ends unfinished:
    // the first attempt may have printed, so a rejection could make the user print again.
    void rejects_when_dropped(bool rejects) { rejects_when_dropped_ = rejects; }

    void deliver(commands::CommandReply reply) {
        if (!route_) return;
        auto route = std::move(*route_);
        route_.reset();
        if (const auto calls = calls_.lock(); calls && identity_) calls->answered(*identity_, reply);
        route.reply(std::move(reply));
    }

    void fail(std::string text) {
        if (!route_) return;
        auto route = std::move(*route_);
        route_.reset();
        if (const auto calls = calls_.lock(); calls && identity_) calls->abandoned(*identity_);
        if (route.failure) {
            route.failure(std::move(text));
        } else {
            route.reply(commands::CommandReply::rejection(text));
        }
    }

private:
    std::optional<CallRoute> route_;
    std::string command_;
    bool rejects_when_dropped_ = true;
    std::weak_ptr<StartedCalls> calls_;
    std::optional<CallIdentity> identity_;
};

using Once = std::shared_ptr<OnceRoute>;

// An admitted call on its way to the command: what it needs once its body is there.
struct AdmittedCall {
    BridgeCall call;
    commands::MatchedGrants grants;
};

void dispatch(WebViewBridge& bridge, AdmittedCall admitted, commands::ArgumentBody body, const Once& route) {
    BridgeCall& call = admitted.call;
    commands::CommandResponder responder(
        commands::ReplyAddress{bridge.webview_label(), call.command, call.success_callback,
                               call.error_callback},
        [route](const commands::ReplyAddress&, commands::CommandReply reply) {
            route->deliver(std::move(reply));
        });
    const std::string command = call.command;
    commands::CommandCall command_call{
        commands::CommandRequest{std::move(call.command), std::move(body), bridge.webview_label(),
                                 std::move(call.headers)},
        std::move(responder), std::move(admitted.grants)};

    if (const auto plugin = context::parse_plugin_command(command)) {
        if (!run_builtin_plugin(*plugin, command_call, bridge.parked_answers())) {
            route->deliver(
                commands::CommandReply::rejection(fmt::format("Command {} not found", plugin->command)));
        }
        return;
    }
    BridgeShared& shared = bridge.shared();
    const bool taken = shared.command_handler && shared.command_handler(std::move(command_call));
    if (!taken)
        route->deliver(commands::CommandReply::rejection(fmt::format("Command {} not found", command)));
}

// Takes the body, then dispatches; the web view is held only weakly meanwhile.
void run_with_body(const std::shared_ptr<WebViewBridge>& bridge, AdmittedCall admitted, TakeBody body,
                   const Once& route) {
    body([weak = std::weak_ptr<WebViewBridge>(bridge), admitted = std::move(admitted),
          route](std::expected<commands::ArgumentBody, std::string> got) mutable {
        const std::string command = admitted.call.command;
        try {
            const auto bridge = weak.lock();
            if (!bridge) return route->fail("failed to acquire webview reference");
            if (!got) return route->fail(std::move(got.error()));
            dispatch(*bridge, std::move(admitted), std::move(*got), route);
        } catch (...) {
            try {
                route->deliver(failed(command, std::current_exception()));
            } catch (...) {
            }
        }
    });
}

std::expected<commands::MatchedGrants, commands::CommandReply> admit(const WebViewBridge& bridge,
                                                                     const BridgeCall& call) {
    const BridgeShared& shared = bridge.shared();
    if (shared.authority == nullptr) {
        return std::unexpected(
            commands::CommandReply::rejection(fmt::format("Command {} not allowed by ACL", call.command)));
    }
    auto decision = context::admit_call(*shared.authority, context::ASSET_SCHEME, call.command,
                                        bridge.window_label(), bridge.webview_label(), call.calling_address);
    if (!decision) return std::unexpected(commands::CommandReply::rejection(decision.error().message));
    return std::move(*decision);
}

void admit_and_run(const std::shared_ptr<WebViewBridge>& bridge, BridgeCall call, TakeBody body,
                   const Once& route) {
    auto grants = admit(*bridge, call);
    if (!grants) return route->deliver(std::move(grants.error()));
    AdmittedCall admitted{std::move(call), std::move(*grants)};
    const BridgeCall& admitted_call = admitted.call;
    if (!admitted_call.remembered && !admitted_call.repeat)
        return run_with_body(bridge, std::move(admitted), std::move(body), route);

    CallIdentity identity{admitted_call.calling_address.origin(), admitted_call.command,
                          admitted_call.success_callback, admitted_call.error_callback};
    StartedCalls& calls = bridge->started_calls();
    if (admitted_call.repeat) {
        auto lookup = calls.find(identity);
        if (lookup.found == StartedCalls::Found::answered) {
            return route->deliver(lookup.reply ? std::move(*lookup.reply) : reply_not_kept(identity));
        }
        if (lookup.found == StartedCalls::Found::running) {
            route->rejects_when_dropped(false);
            calls.wait(identity, [weak = std::weak_ptr<WebViewBridge>(bridge), admitted = std::move(admitted),
                                  body = std::move(body), route,
                                  identity](const commands::CommandReply* reply) mutable {
                route->rejects_when_dropped(true);
                if (reply != nullptr) return route->deliver(*reply);
                const auto bridge = weak.lock();
                if (!bridge) return;
                // The first attempt did not run: this repeat runs in its place.
                route->remember_as(bridge->started_calls_handle(), identity);
                run_with_body(bridge, std::move(admitted), std::move(body), route);
            });
            return;
        }
    }
    calls.start(identity);
    route->remember_as(bridge->started_calls_handle(), std::move(identity));
    run_with_body(bridge, std::move(admitted), std::move(body), route);
}

}  // namespace

void accept_call(const std::shared_ptr<WebViewBridge>& bridge, BridgeCall call, TakeBody body,
                 CallRoute route) {
    if (!same_key(call.call_key, bridge->shared().call_key)) {
        // Not even a failure to report leads to an answer here.
        try {
            report_wrong_key(call.call_key);
        } catch (...) {
        }
        return;
    }
    const std::string command = call.command;
    const auto once = std::make_shared<OnceRoute>(std::move(route), command);
    try {
        admit_and_run(bridge, std::move(call), std::move(body), once);
    } catch (...) {
        // A call must not hang because its command or its reply could not be completed.
        try {
            once->deliver(failed(command, std::current_exception()));
        } catch (...) {
        }
    }
}

TakeBody body_at_hand(commands::ArgumentBody body) {
    return [body = std::move(body)](BodyReady ready) mutable { ready(std::move(body)); };
}

}  // namespace pos::shell::bridge
