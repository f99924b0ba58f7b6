#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "context/asset_request.h"
#include "shell/bridge/script_bridge.h"

namespace pos::shell::gtk {

// A request of one of our schemes without its body: method, address and headers in the order they
// came. Nothing when the engine cannot tell one of them. The body is read apart, only where it is
// needed (request_body.h).
std::optional<bridge::RequestHead> read_scheme_head(WebKitURISchemeRequest* request);

// Finishes the engine's request with the answer: its status and reason, its headers in order, the
// Content-Type header also as the response's content type, and its body.
void finish_scheme_request(WebKitURISchemeRequest* request, const context::AssetResponse& response);

// A responder that finishes the request once: with the answer it is given or, dropped unanswered,
// with a plain failure of the load, which the page sees as a network error and nothing else.
bridge::Respond scheme_responder(WebKitURISchemeRequest* request);

// The answer to a request that could not be read.
context::AssetResponse bad_request_response();

}  // namespace pos::shell::gtk
