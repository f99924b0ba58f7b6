#pragma once

#include <functional>

#include "commands/command_reply.h"
#include "shell/bridge/bridge_call.h"
#include "shell/bridge/webview_bridge.h"

namespace pos::shell::bridge {

// Delivers a call's one reply by the route on which the call came.
using ReplyRoute = std::move_only_function<void(commands::CommandReply)>;

// The step both routes share: the key check (a wrong key writes one line to standard error and
// drops the call and its route unanswered), the admission, then the bridge's own plug-in or the
// program's command handler. Every call that passes the key check is answered exactly once, also
// when the handler takes no call ("Command {} not found") or throws ("Command {} failed: {}").
void accept_call(WebViewBridge& bridge, BridgeCall call, ReplyRoute route);

}  // namespace pos::shell::bridge
