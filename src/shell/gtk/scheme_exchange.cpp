/*
 * Connects the web engine's custom-scheme requests to the shell's own request and response types.
 * read_scheme_head copies the method, address and headers, and finish_scheme_request builds the
 * engine's response from an AssetResponse. scheme_responder wraps the request in a PendingAnswer
 * held by the returned callback. The first answer clears the held request, so later answers do
 * nothing. If no answer comes, the holder's destructor fails the request instead.
 */
#include "shell/gtk/scheme_exchange.h"

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/g_ref.h"

namespace pos::shell::gtk {
namespace {

// A request without headers makes the whole head unreadable rather than empty; otherwise headers
// are copied in iteration order, and a repeated name stays as separate entries.
std::optional<context::HttpHeaders> read_headers(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers) return std::nullopt;
    context::HttpHeaders out;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) out.emplace_back(name, value);
    return out;
}

// Holds a request until it is answered; answers it with a plain failure if it goes unanswered.
class PendingAnswer {
public:
    explicit PendingAnswer(WebKitURISchemeRequest* request)
        : request_(GRef<WebKitURISchemeRequest>::share(request)) {}
    PendingAnswer(PendingAnswer&&) noexcept = default;
    PendingAnswer& operator=(PendingAnswer&&) noexcept = default;
    // After answer has run, request_ is empty and nothing happens here; a request still held is
    // failed with a generic I/O error so the engine is never left waiting.
    ~PendingAnswer() {
        if (!request_) return;
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the call was not taken");
        webkit_uri_scheme_request_finish_error(request_.get(), error);
        g_error_free(error);
    }

    void answer(const context::AssetResponse& response) {
        if (!request_) return;
        // The request is taken out before finishing, so a second answer and the destructor both
        // find it empty.
        const auto request = std::exchange(request_, GRef<WebKitURISchemeRequest>());
        finish_scheme_request(request.get(), response);
    }

private:
    GRef<WebKitURISchemeRequest> request_;
};

}  // namespace

std::optional<bridge::RequestHead> read_scheme_head(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* address = webkit_uri_scheme_request_get_uri(request);
    if (!method || !address) return std::nullopt;
    auto headers = read_headers(request);
    if (!headers) return std::nullopt;
    return bridge::RequestHead{method, address, std::move(*headers)};
}

void finish_scheme_request(WebKitURISchemeRequest* request, const context::AssetResponse& response) {
    // The stream holds its own reference to the bytes, so the local one is released straight
    // after.
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto answer = GRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
    webkit_uri_scheme_response_set_status(answer.get(), response.status,
                                          response.reason.empty() ? nullptr : response.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // The name is compared without regard to case, so "content-type" also sets the content
        // type; when several match, the last one wins.
        if (strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

bridge::Respond scheme_responder(WebKitURISchemeRequest* request) {
    // The lambda is mutable because answer empties the PendingAnswer it captures.
    return [pending = PendingAnswer(request)](bridge::HttpResponse response) mutable {
        pending.answer(response);
    };
}

context::AssetResponse bad_request_response() {
    const std::string text = "Bad Request";
    return {400, "Bad Request", {{"Content-Type", "text/plain"}}, {text.begin(), text.end()}};
}

}  // namespace pos::shell::gtk
