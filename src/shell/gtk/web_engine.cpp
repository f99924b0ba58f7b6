#include "shell/gtk/web_engine.h"

#include <array>
#include <string>
#include <utility>

#include "context/asset_protocol.h"
#include "context/build_settings.h"
#include "shell/bridge/script_bridge.h"
#include "shell/gtk/request_body.h"
#include "shell/gtk/scheme_exchange.h"
#include "shell/gtk/web_view_host.h"

namespace pos::shell::gtk {
namespace {

GRef<WebKitWebsiteDataManager> make_data_manager(const WebviewDataFolders& folders) {
    const std::string data = folders.data ? folders.data->string() : std::string();
    const std::string cache = folders.cache ? folders.cache->string() : std::string();
    auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", folders.data ? data.c_str() : nullptr, "base-cache-directory",
        folders.cache ? cache.c_str() : nullptr, nullptr));
    if (folders.data) {
        // Without a persistent store the engine keeps cookies in memory only. The folder is made
        // here, since the store is opened in it before the engine lays out anything of its own.
        g_mkdir_with_parents(data.c_str(), 0700);
        const std::string cookies = cookie_store_path(*folders.data).string();
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    return manager;
}

void register_scheme(WebKitWebContext* context, std::string_view scheme,
                     WebKitURISchemeRequestCallback callback, gpointer data) {
    const std::string name(scheme);
    webkit_web_context_register_uri_scheme(context, name.c_str(), callback, data, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace

WebEngine::WebEngine(const WebviewDataFolders& folders, const std::string& language,
                     const context::Assets& assets, FindHost find_host, FailureHold& hold)
    : data_manager_(make_data_manager(folders)),
      context_(GRef<WebKitWebContext>::adopt(
          webkit_web_context_new_with_website_data_manager(data_manager_.get()))),
      assets_(assets),
      find_host_(std::move(find_host)),
      hold_(hold) {
    const std::array<const gchar*, 2> languages{language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context_.get(), languages.data());
    register_scheme(context_.get(), context::BRIDGE_SCHEME, on_bridge_request, this);
    register_scheme(context_.get(), context::ASSET_SCHEME, on_asset_request, this);
}

// The engine's context outlives us only in the engine's own references; nothing calls back here
// once the run ends, because the process ends with it.
WebEngine::~WebEngine() = default;

void WebEngine::on_bridge_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    engine->hold_.guard([&] { engine->serve_bridge(request); });
}

void WebEngine::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    engine->hold_.guard([&] { engine->serve_asset(request); });
}

void WebEngine::serve_bridge(WebKitURISchemeRequest* request) {
    auto head = read_scheme_head(request);
    if (!head) return finish_scheme_request(request, bad_request_response());
    WebViewHost* host = find_host_(webkit_uri_scheme_request_get_web_view(request));
    bridge::handle_bridge_request(host ? host->bridge() : std::shared_ptr<bridge::WebViewBridge>(),
                                  std::move(*head), request_body(request, hold_), scheme_responder(request));
}

void WebEngine::serve_asset(WebKitURISchemeRequest* request) {
    auto head = read_scheme_head(request);
    if (!head) return finish_scheme_request(request, bad_request_response());
    // The answer names the origin of the requesting web view's start address; a web view that is
    // gone takes no answer. The asset origin answers every request alike, whatever its body.
    WebViewHost* host = find_host_(webkit_uri_scheme_request_get_web_view(request));
    if (!host) return;
    const context::AssetRequest plain{
        std::move(head->method), std::move(head->address), std::move(head->headers), {}};
    finish_scheme_request(request, context::serve_asset_request(assets_, host->window_origin(), plain));
}

}  // namespace pos::shell::gtk
