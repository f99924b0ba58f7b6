#pragma once

#include <webkit2/webkit2.h>

#include "shell/bridge/script_bridge.h"
#include "shell/gtk/failure_hold.h"

namespace pos::shell::gtk {

// Reads the body of a request of our schemes without ever blocking the loop: what the engine holds
// in memory (the body of every fetch of a page) is read at once, a large body a few megabytes per
// turn of the loop with the window's own events between, and a stream that has nothing yet is
// waited for by its readiness. Reading stops once it is over the limit. Only ever asked for the
// body of a call that the bridge has admitted: the engine cannot hand over every kind of body
// (asking for one that holds a blob ends the process), and the shell's page scripts send text or
// bytes only. The reading's end runs under `hold`.
bridge::BodySource request_body(WebKitURISchemeRequest* request, FailureHold& hold);

}  // namespace pos::shell::gtk
