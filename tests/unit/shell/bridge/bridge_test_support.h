#pragma once

// A web view's bridge over the program's real access tables, with a recording command handler,
// and the request and message values a page would send it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/command_handler.h"
#include "context/access_authority.h"
#include "context/build_settings.h"
#include "fixtures/bridge_recorder.h"
#include "shell/bridge/script_bridge.h"

namespace pos::testing {

inline constexpr std::string_view CALL_KEY = "rL0Y20zC+Fzt72VPzMSk";

inline std::string store_origin() { return "https://" + std::string(context::STORE_HOST); }

inline const context::AccessAuthority& program_authority() {
    static const context::AccessAuthority authority =
        context::build_access_authority(context::REMOTE_ORIGIN_PATTERN);
    return authority;
}

struct BridgeUnderTest {
    std::shared_ptr<HandlerLog> log = std::make_shared<HandlerLog>();
    std::shared_ptr<shell::bridge::WebViewBridge> bridge;

    // Over the recording handler unless another one is given.
    explicit BridgeUnderTest(commands::CommandHandler handler = nullptr) {
        auto shared = std::make_shared<shell::bridge::BridgeShared>();
        shared->call_key = std::string(CALL_KEY);
        shared->authority = &program_authority();
        shared->command_handler = handler ? std::move(handler) : recording_handler(log);
        bridge = shell::bridge::make_webview_bridge(std::move(shared), "main", "main");
    }
};

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The headers the page script sets, in its order, and the Origin the web view adds.
inline context::HttpHeaders page_headers(std::string content_type = "application/json") {
    return {{"Content-Type", std::move(content_type)},
            {"Bridge-Callback", "11"},
            {"Bridge-Error", "12"},
            {"Bridge-Call-Key", std::string(CALL_KEY)},
            {"Origin", store_origin()}};
}

inline context::HttpHeaders without(context::HttpHeaders headers, std::string_view name) {
    std::erase_if(headers, [&](const auto& header) { return header.first == name; });
    return headers;
}

inline context::HttpHeaders with(context::HttpHeaders headers, std::string_view name, std::string value) {
    for (auto& header : headers) {
        if (header.first == name) {
            header.second = std::move(value);
            return headers;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
    return headers;
}

inline shell::bridge::HttpRequest post(std::string path, std::string body = "{}",
                                       context::HttpHeaders headers = page_headers()) {
    return {"POST", std::string(context::BRIDGE_ORIGIN) + path, std::move(headers), bytes_of(body)};
}

// The same request without its body, which comes apart (HeldBody).
inline shell::bridge::RequestHead post_head(std::string path, context::HttpHeaders headers = page_headers()) {
    return {"POST", std::string(context::BRIDGE_ORIGIN) + path, std::move(headers)};
}

// A body that the test hands over when it likes, as the web view layer does once it has read it.
struct HeldBody {
    std::optional<std::size_t> asked_limit;
    shell::bridge::BodyDone done;

    shell::bridge::BodySource source() {
        return [this](std::size_t limit, shell::bridge::BodyDone ready) {
            asked_limit = limit;
            done = std::move(ready);
        };
    }
};

}  // namespace pos::testing
