#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "context/asset_request.h"

namespace pos::shell::gtk {

// A request of one of our schemes as a plain value: method, address, headers in the order they
// came, and the whole body. Nothing when the engine cannot tell one of them.
std::optional<context::AssetRequest> read_scheme_request(WebKitURISchemeRequest* request);

// Finishes the engine's request with the answer: its status and reason, its headers in order, the
// Content-Type header also as the response's content type, and its body.
void finish_scheme_request(WebKitURISchemeRequest* request, const context::AssetResponse& response);

// The answer to a request that could not be read.
context::AssetResponse bad_request_response();

}  // namespace pos::shell::gtk
