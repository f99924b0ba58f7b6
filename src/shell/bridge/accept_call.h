#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "commands/command_call.h"
#include "commands/command_reply.h"
#include "shell/bridge/bridge_call.h"
#include "shell/bridge/webview_bridge.h"

namespace pos::shell::bridge {

// Delivers a call's one reply by the route on which the call came.
using ReplyRoute = std::move_only_function<void(commands::CommandReply)>;

// How the outcome of an accepted call goes back: a reply, or (request route only) a failure of the
// bridge itself while it took the call's body, which the route answers with the text.
struct CallRoute {
    ReplyRoute reply;
    std::move_only_function<void(std::string)> failure;
};

// The call's argument body, handed over when the call has been admitted: at once (the message
// route read it with the message) or once it has been read (the request route reads it only for an
// admitted call). Nothing when it cannot be had, with the text the route fails with.
using BodyReady = std::move_only_function<void(std::expected<commands::ArgumentBody, std::string>)>;
using TakeBody = std::move_only_function<void(BodyReady)>;

// The step both routes share, in this order:
// - the key check: a wrong key writes one line to standard error and drops the call, its body and
//   its route at once, unanswered (the route then ends in a plain failure);
// - the admission: a refused call is rejected without its body being taken;
// - a repeat of a call that was started before runs nothing: it gets the first run's reply, or
//   waits for it;
// - the body, then the bridge's own plug-in or the program's command handler.
// Every call that passes the key check is answered exactly once: also when the handler takes no
// call ("Command {} not found"), throws ("Command {} failed: {}") or drops its responder unanswered.
void accept_call(const std::shared_ptr<WebViewBridge>& bridge, BridgeCall call, TakeBody body,
                 CallRoute route);

// The body of a call that came with it.
TakeBody body_at_hand(commands::ArgumentBody body);

}  // namespace pos::shell::bridge
