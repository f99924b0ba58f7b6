#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "context/assets.h"
#include "shell/data_folder.h"
#include "shell/gtk/failure_hold.h"
#include "shell/gtk/g_ref.h"

namespace pos::shell::gtk {

class WebViewHost;

// The web engine's side that every web view of the run shares: the browsing-data store in the
// per-user data folder (cookies in an SQLite store there, so they survive a restart), the pages'
// preferred language, and the two schemes of our own, the bridge's request route and the asset
// origin, each registered secure (reachable from HTTPS pages) and CORS-enabled.
class WebEngine {
public:
    // Finds the host of a web view that still exists, or null.
    using FindHost = std::function<WebViewHost*(WebKitWebView*)>;

    WebEngine(const WebviewDataFolders& folders, const std::string& language,
              const context::Assets& assets, FindHost find_host, FailureHold& hold);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    WebKitWebContext* context() const { return context_.get(); }

private:
    static void on_bridge_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
    void serve_bridge(WebKitURISchemeRequest* request);
    void serve_asset(WebKitURISchemeRequest* request);

    GRef<WebKitWebsiteDataManager> data_manager_;
    GRef<WebKitWebContext> context_;
    const context::Assets& assets_;
    FindHost find_host_;
    FailureHold& hold_;
};

}  // namespace pos::shell::gtk
