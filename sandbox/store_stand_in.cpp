/*
 * Serves registered pages over HTTPS from a libsoup server on a thread of its own, and records
 * each request for tests to inspect. The Server constructor starts the thread and blocks until run
 * reports, through a promise, whether the certificate loaded and port 443 was bound. handle turns
 * each soup message into an HttpRequest, answers preflights and report posts itself, asks answer
 * for everything else, and passes the request to record. The pages, requests and reports share one
 * mutex, and record wakes the condition variable so that the waits check again.
 */
#include "sandbox/store_stand_in.h"

#include <fmt/core.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <simdjson.h>
#include <strings.h>

#include <future>
#include <stdexcept>

#include "sandbox/glib_ptr.h"

namespace pos::sandbox {

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The lengths are compared first, so "host" matches "Host" but not "Hostname"; the first
        // header in received order wins.
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    }
    return std::nullopt;
}

std::optional<std::string> PageReport::json(std::string_view member) const {
    // The body is parsed again on each call. A body that is not JSON, or is not an object (at_key
    // then fails), gives nullopt.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS) return std::nullopt;
    simdjson::dom::element value;
    if (root.at_key(member).get(value) != simdjson::SUCCESS) return std::nullopt;
    // The compact text keeps a string's quotes, so "main" comes back with its quotes, unlike
    // text().
    return simdjson::minify(value);
}

std::optional<std::string> PageReport::text(std::string_view member) const {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS) return std::nullopt;
    std::string_view value;
    // A member that is not a string fails here, so a numeric member gives nullopt.
    if (root.at_key(member).get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
    return std::string(value);
}

// A report with no string "kind" gets "", which only a wait for the empty kind matches.
std::string PageReport::kind() const { return text("kind").value_or(""); }

// The libsoup server and the thread whose main context it runs on. libsoup objects are touched on
// that thread only.
struct StoreStandIn::Server {
    Server(StoreStandIn& owner, const CertificateFiles& certificate) : owner_(owner) {
        std::promise<std::string> started;
        auto result = started.get_future();
        // started lives on this stack only until result.get returns; run sets it once on each path
        // and never touches it again. The certificate paths are copied into the thread.
        thread_ = std::thread([this, certificate, &started] { run(certificate, started); });
        if (auto error = result.get(); !error.empty()) {
            // On failure run has already returned, so the join does not block for long.
            thread_.join();
            throw std::runtime_error("the store stand-in cannot start: " + error);
        }
    }

    ~Server() {
        // The quit is queued as a source on the server's context and runs on its thread, so it
        // works even if the loop has not started yet. The destructor runs only after a successful
        // construction, so the loop does run.
        g_main_context_invoke(
            context_.get(),
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_.get());
        thread_.join();
    }

    void run(const CertificateFiles& certificate, std::promise<std::string>& started) {
        // With context_ as this thread's default, the server's sockets attach their sources here
        // and not to the global context.
        g_main_context_push_thread_default(context_.get());
        {
            GError* raw_error = nullptr;
            GObjectPtr<GTlsCertificate> tls(g_tls_certificate_new_from_files(
                certificate.certificate.c_str(), certificate.key.c_str(), &raw_error));
            GErrorPtr error(raw_error);
            GObjectPtr<SoupServer> server;
            if (tls) {
                server.reset(soup_server_new("tls-certificate", tls.get(), nullptr));
                soup_server_add_handler(server.get(), nullptr, &Server::handle, this, nullptr);
                // Both loopback addresses: WebKit may try ::1 first for a *.localhost name.
                if (soup_server_listen_local(server.get(), 443, SOUP_SERVER_LISTEN_HTTPS, &raw_error)) {
                    raw_error = nullptr;
                }
                error.reset(raw_error);
            }
            // The error comes from loading the certificate or from binding the port; either way
            // its message reaches the constructor, and the loop never runs.
            if (error) {
                started.set_value(error->message);
                g_main_context_pop_thread_default(context_.get());
                return;
            }
            started.set_value("");
            g_main_loop_run(loop_.get());
            soup_server_disconnect(server.get());
        }
        // Let the sockets' sources go before the context does.
        while (g_main_context_iteration(context_.get(), FALSE)) {
        }
        g_main_context_pop_thread_default(context_.get());
    }

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self) {
        static_cast<Server*>(self)->handle(message, path);
    }

    void handle(SoupServerMessage* message, const char* path) {
        HttpRequest request;
        request.at = std::chrono::steady_clock::now();
        request.method = soup_server_message_get_method(message);
        request.path = path != nullptr ? path : "";
        // query stays empty when the URI has none.
        if (const char* query = g_uri_get_query(soup_server_message_get_uri(message))) request.query = query;
        auto* request_headers = soup_server_message_get_request_headers(message);
        soup_message_headers_foreach(
            request_headers,
            [](const char* name, const char* value, gpointer into) {
                static_cast<Headers*>(into)->emplace_back(name, value);
            },
            &request.headers);
        request.host = request.header("Host").value_or("");
        // "store.localhost:443" becomes "store.localhost"; "[::1]" is kept whole because ']'
        // follows its last ':'; "[::1]:8443" becomes "[::1]".
        if (const auto colon = request.host.rfind(':');
            colon != std::string::npos && request.host.find(']', colon) == std::string::npos) {
            request.host.resize(colon);
        }
        auto* body = soup_server_message_get_request_body(message);
        // The flattened data may be null for an empty body, hence the "" fallback together with a
        // size of 0.
        if (GBytes* bytes = soup_message_body_flatten(body)) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            request.body.assign(data != nullptr ? data : "", size);
            g_bytes_unref(bytes);
        }

        auto* response_headers = soup_server_message_get_response_headers(message);
        // Any origin may post a report or read a page: frames of another origin report too.
        soup_message_headers_append(response_headers, "Access-Control-Allow-Origin", "*");
        soup_message_headers_append(response_headers, "Cache-Control", "no-store");
        // A CORS preflight is answered here and recorded as a plain request, never as a report.
        if (request.method == "OPTIONS") {
            soup_message_headers_append(response_headers, "Access-Control-Allow-Methods", "GET, POST");
            soup_message_headers_append(response_headers, "Access-Control-Allow-Headers", "*");
            soup_server_message_set_status(message, 204, nullptr);
            owner_.record(std::move(request), false);
            return;
        }
        // A report post is matched on any host and is never looked up in pages_, so a page
        // registered at /report only answers the other methods.
        if (request.method == "POST" && request.path == "/report") {
            soup_server_message_set_status(message, 204, nullptr);
            owner_.record(std::move(request), true);
            return;
        }
        // answer returns a copy made under the mutex, so serve on another thread may replace the
        // page while this response is being sent.
        const auto response = owner_.answer(request);
        for (const auto& [name, value] : response.headers) {
            soup_message_headers_append(response_headers, name.c_str(), value.c_str());
        }
        soup_server_message_set_status(message, response.status, nullptr);
        // SOUP_MEMORY_COPY makes libsoup keep its own copy, since response is a local that goes at
        // return.
        soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                         response.body.data(), response.body.size());
        // The request is recorded after the response is set up but before libsoup sends it, so a
        // waiter may wake before the client has the answer.
        owner_.record(std::move(request), false);
    }

    StoreStandIn& owner_;
    // context_ is built before loop_, which is bound to it, and thread_ is started only in the
    // constructor body, after both exist.
    GMainContextPtr context_{g_main_context_new()};
    GMainLoopPtr loop_{g_main_loop_new(context_.get(), FALSE)};
    std::thread thread_;
};

StoreStandIn::StoreStandIn(const Sandbox& sandbox, std::vector<std::string> host_names) {
    // The certificate and key are written into folder_, which is declared before server_ and so
    // outlives the server.
    const auto certificate = make_server_certificate(sandbox.ca(), host_names, folder_.path());
    server_ = std::make_unique<Server>(*this, certificate);
}

// Stops and joins the server thread first, so that handle can no longer reach the mutex, the
// records or the condition variable while they are destroyed.
StoreStandIn::~StoreStandIn() { server_.reset(); }

void StoreStandIn::serve(std::string_view host, std::string_view path, Response response) {
    std::lock_guard lock(mutex_);
    // Registering the same host and path again replaces the earlier response.
    pages_[{std::string(host), std::string(path)}] = std::move(response);
}

void StoreStandIn::serve_store_page(std::string_view path, std::string html) {
    Response response;
    response.body = std::move(html);
    serve(STORE_HOST, path, std::move(response));
}

Response StoreStandIn::answer(const HttpRequest& request) const {
    std::lock_guard lock(mutex_);
    if (const auto page = pages_.find({request.host, request.path}); page != pages_.end())
        return page->second;
    // An unknown page gives 404 with text such as "no page at store.localhost/missing".
    return Response{
        404, "text/plain; charset=utf-8", fmt::format("no page at {}{}", request.host, request.path), {}};
}

void StoreStandIn::record(HttpRequest request, bool is_report) {
    {
        std::lock_guard lock(mutex_);
        if (is_report) reports_.push_back(PageReport{request.at, request.host, request.body});
        requests_.push_back(std::move(request));
    }
    // The notification comes after the lock is released, so woken waiters do not block on it at
    // once.
    changed_.notify_all();
}

std::vector<HttpRequest> StoreStandIn::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<PageReport> StoreStandIn::reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

void StoreStandIn::clear_records() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    reports_.clear();
}

std::optional<HttpRequest> StoreStandIn::wait_for_request(
    const std::function<bool(const HttpRequest&)>& match, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    std::optional<HttpRequest> found;
    // The predicate scans from the start on every wake, so a request recorded before the call
    // matches at once unless clear_records dropped it; on timeout found stays empty.
    changed_.wait_for(lock, timeout, [&] {
        for (const auto& request : requests_) {
            if (match(request)) {
                found = request;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<HttpRequest> StoreStandIn::wait_for_request(std::string_view host, std::string_view path,
                                                          std::chrono::milliseconds timeout) const {
    // host and path are captured by reference; they stay valid because the wait ends before this
    // call returns.
    return wait_for_request([&](const HttpRequest& r) { return r.host == host && r.path == path; }, timeout);
}

std::optional<PageReport> StoreStandIn::wait_for_report(std::string_view kind,
                                                        std::chrono::milliseconds timeout,
                                                        std::size_t nth) const {
    std::unique_lock lock(mutex_);
    std::optional<PageReport> found;
    changed_.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const auto& report : reports_) {
            // Because of &&, seen counts only reports of that kind: nth 1 returns the second
            // "load" report, whatever other kinds come in between.
            if (report.kind() == kind && seen++ == nth) {
                found = report;
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace pos::sandbox
