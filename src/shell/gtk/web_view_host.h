#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "context/window_settings.h"
#include "shell/bridge/script_bridge.h"
#include "shell/gtk/failure_hold.h"
#include "shell/gtk/g_ref.h"
#include "shell/page_scripts.h"

namespace pos::shell::gtk {

class WebEngine;

// What a web view is made with, besides its window.
struct WebViewParts {
    WebEngine& engine;
    std::shared_ptr<bridge::BridgeShared> bridge_shared;
    // The page-world scripts and the relay, rendered for this web view's labels.
    PageScripts scripts;
    // Scripts that plug-ins of the context add to every page, after ours.
    std::vector<std::string> plugin_scripts;
    FailureHold& hold;
};

// One web view filling its window, with everything the application puts into it: the engine
// options, the page scripts, the bridge's message channel (answered as the message's reply), the handling of
// new-window and close requests, and no drop target of its own. It lives until the web view is destroyed;
// after that it only answers that it is gone.
class WebViewHost {
public:
    // Makes the web view inside `window` and starts loading the window's start address.
    static std::unique_ptr<WebViewHost> create(GtkWindow* window, const context::WindowSettings& settings,
                                               WebViewParts parts);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // The web view, or null once it is gone.
    WebKitWebView* view() const { return view_; }
    // The web view's bridge, or null once the web view is gone.
    const std::shared_ptr<bridge::WebViewBridge>& bridge() const { return bridge_; }
    // The origin of the start address, fixed when the web view was made.
    const std::string& window_origin() const { return window_origin_; }

private:
    WebViewHost(FailureHold& hold, std::string window_origin);

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer);
    static void on_close(WebKitWebView* view, gpointer);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self);

    void connect(WebKitUserContentManager* content);
    void gone();

    FailureHold& hold_;
    std::string window_origin_;
    WebKitWebView* view_ = nullptr;  // owned by its window
    GRef<WebKitUserContentManager> content_;
    std::shared_ptr<bridge::WebViewBridge> bridge_;
};

}  // namespace pos::shell::gtk
