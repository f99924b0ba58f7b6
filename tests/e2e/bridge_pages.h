#pragma once

// What the end-to-end tests of the script bridge share: the helpers of their store pages, the
// outcomes those pages report, the wrong-key lines of standard error, and the run's call key as
// the shell's memory holds it.

#include <fmt/core.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/memory_search.h"
#include "sandbox/cups_server.h"
#include "shell_test_base.h"
#include "support/json_writer.h"

namespace pos::e2e {

// Helpers of every bridge test page: `invoke` of the shell's bridge, and `outcome`, which turns a promise
// into what the page saw within a wait: {state: "resolved" | "rejected", value} or {state: "pending"}.
constexpr std::string_view PAGE_HELPERS = R"js(
const invoke = (...args) => window.__DESKTOP_BRIDGE__.invoke(...args);
const ANSWER_WAIT = 60000;
function plain(value) {
  if (value instanceof ArrayBuffer) return {arrayBuffer: Array.from(new Uint8Array(value))};
  if (value instanceof Error) return {error: String(value)};
  return value === undefined ? null : value;
}
function outcome(promise, wait) {
  return Promise.race([
    Promise.resolve(promise).then(value => ({state: 'resolved', value: plain(value)}),
                                  value => ({state: 'rejected', value: plain(value)})),
    new Promise(resolve => setTimeout(() => resolve({state: 'pending'}), wait === undefined ? ANSWER_WAIT : wait)),
  ]);
}
// What the bridge's call script tells the console when the request route fails.
const warnings = [];
const consoleWarn = console.warn;
console.warn = function (...args) { warnings.push(args.map(String).join(' ')); return consoleWarn.apply(console, args); };
function fallbackWarnings() {
  return warnings.filter(text => text.includes('could not be reached by request')).length;
}
// Blocked fetches of this document (a page served with a connect-src policy).
let violations = 0;
document.addEventListener('securitypolicyviolation', () => { violations++; });
)js";

// The origin that stands for one of the shell's reserved hosts: a scheme of its own, the host's
// first label.
inline std::string reserved_origin(std::string_view host) {
    return std::string(host.substr(0, host.find('.'))) + "://localhost";
}

// Where the request route goes.
inline std::string bridge_origin() { return reserved_origin(BRIDGE_HOST); }

// A page that runs `script` after the helpers; `script` may use BRIDGE_ORIGIN.
inline std::string bridge_page(std::string_view script, std::string_view body_html = "") {
    return sandbox::stand_in_page(fmt::format("const BRIDGE_ORIGIN = {};\n{}\n{}",
                                              support::json_string(bridge_origin()), PAGE_HELPERS, script),
                                  body_html);
}

// A policy that lets the page reach its own origin only: a fetch to the bridge's scheme fails in
// the page before it leaves the web process.
inline const sandbox::Headers CONNECT_SELF_ONLY = {{"Content-Security-Policy", "connect-src 'self'"}};

inline sandbox::Response page_response(std::string html, sandbox::Headers headers = {}) {
    sandbox::Response response;
    response.body = std::move(html);
    response.headers = std::move(headers);
    return response;
}

inline std::string json_strings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += ',';
        out += support::json_string(texts[i]);
    }
    return out + "]";
}

inline std::string resolved(std::string_view value_json) {
    return fmt::format(R"({{"state":"resolved","value":{}}})", value_json);
}
inline std::string rejected(std::string_view message) {
    return fmt::format(R"({{"state":"rejected","value":{}}})", support::json_string(message));
}
inline const std::string PENDING = R"({"state":"pending"})";
// A request that the shell let go without any answer, as the page's fetch sees it.
inline const std::string LOAD_FAILED = R"({"state":"rejected","value":{"error":"TypeError: Load failed"}})";

// The lines of standard error that tell of a call dropped for its key.
inline std::vector<std::string> wrong_key_lines(const std::string& standard_error) {
    std::vector<std::string> lines;
    std::istringstream in(standard_error);
    for (std::string line; std::getline(in, line);) {
        if (line.find("wrong call key") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

inline std::string wrong_key_line(std::string_view key) {
    return fmt::format("script bridge: dropped a call that carried a wrong call key of {} bytes: {}",
                       key.size(), support::json_string(key));
}

// A test of the bridge: the shell, printing to a private print server.
class ShellBridge : public ShellTest {
protected:
    // The shell, pointed at the private print server as every CUPS client is: by CUPS_SERVER.
    sandbox::ShellOptions shell_printing_to(const sandbox::CupsServer& cups) const {
        auto options = shell_options();
        options.extra_environment.push_back("CUPS_SERVER=" + cups.address());
        return options;
    }
};

// The key of a running shell, read from its memory where the relay's text holds it.
inline std::optional<std::string> call_key_of(const sandbox::ShellRun& run) {
    const auto found = texts_following(run.pid(), "const CALL_KEY = \"", 21);
    std::set<std::string> keys;
    for (const auto& text : found) {
        if (text.back() == '"') keys.insert(text.substr(0, 20));
    }
    if (keys.size() != 1) return std::nullopt;
    return *keys.begin();
}

}  // namespace pos::e2e
