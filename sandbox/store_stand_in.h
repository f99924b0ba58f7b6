#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sandbox/private_namespaces.h"

namespace pos::sandbox {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request as the stand-in received it.
struct HttpRequest {
    std::chrono::steady_clock::time_point at;
    std::string method;
    std::string host;  // from the Host header, without a port
    std::string path;
    std::string query;
    Headers headers;  // in the order received
    std::string body;

    // The first header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

// What a page posted to /report: a JSON object with a "kind" member and the page's observations.
struct PageReport {
    std::chrono::steady_clock::time_point at;
    std::string host;  // the host the report was sent to
    std::string body;

    std::string kind() const;
    // A top-level member as compact JSON text (`"main"`, `true`, `{"sep":"/"}`), or nullopt when it
    // is absent or the body is not a JSON object.
    std::optional<std::string> json(std::string_view member) const;
    // A top-level member that is a string, unquoted.
    std::optional<std::string> text(std::string_view member) const;
};

struct Response {
    unsigned status = 200;
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    Headers headers;  // extra headers, for example Set-Cookie
};

// The headers that make a page cross-origin isolated (everything it loads must agree to it); only
// such a page's clock is finer than a millisecond.
inline const Headers CROSS_ORIGIN_ISOLATED = {{"Cross-Origin-Opener-Policy", "same-origin"},
                                              {"Cross-Origin-Embedder-Policy", "require-corp"}};

// A local stand-in for the store and for other sites: an HTTPS server (libsoup) on port 443 of
// 127.0.0.1 and ::1, with a certificate for its host names signed by the sandbox's throwaway CA, so that
// https://store.localhost/ and, for example, https://other.localhost/ are served here by name.
// Callers register pages by host and path; every request is recorded; a POST to /report on any host
// is recorded as the page's report and answered 204 (with CORS headers, so any origin may post).
// It runs on a thread of its own with its own GLib main context.
class StoreStandIn {
public:
    static constexpr std::string_view STORE_HOST = "store.localhost";
    static constexpr std::string_view OTHER_HOST = "other.localhost";
    static constexpr std::chrono::milliseconds DEFAULT_WAIT = std::chrono::seconds(60);

    explicit StoreStandIn(const Sandbox& sandbox, std::vector<std::string> host_names = {
                                                      std::string(STORE_HOST), std::string(OTHER_HOST)});
    ~StoreStandIn();
    StoreStandIn(const StoreStandIn&) = delete;
    StoreStandIn& operator=(const StoreStandIn&) = delete;

    // Answers GET (and every other method but the report's POST) of https://host/path with `response`.
    void serve(std::string_view host, std::string_view path, Response response);
    // Shorthand: an HTML page on the store host.
    void serve_store_page(std::string_view path, std::string html);

    std::vector<HttpRequest> requests() const;
    std::vector<PageReport> reports() const;

    // The first recorded request (from the start) that matches, waiting for it up to the timeout.
    std::optional<HttpRequest> wait_for_request(const std::function<bool(const HttpRequest&)>& match,
                                                std::chrono::milliseconds timeout = DEFAULT_WAIT) const;
    // The first request of that host and path.
    std::optional<HttpRequest> wait_for_request(std::string_view host, std::string_view path,
                                                std::chrono::milliseconds timeout = DEFAULT_WAIT) const;
    // The `nth` report (from 0) of that kind.
    std::optional<PageReport> wait_for_report(std::string_view kind,
                                              std::chrono::milliseconds timeout = DEFAULT_WAIT,
                                              std::size_t nth = 0) const;

    // Forgets what was recorded so far (pages stay registered).
    void clear_records();

private:
    struct Server;
    void record(HttpRequest request, bool is_report);
    Response answer(const HttpRequest& request) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, Response> pages_;
    std::vector<HttpRequest> requests_;
    std::vector<PageReport> reports_;

    TempDir folder_{"pos-e2e-stand-in"};
    std::unique_ptr<Server> server_;
};

}  // namespace pos::sandbox
