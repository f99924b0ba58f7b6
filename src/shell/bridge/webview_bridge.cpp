/*
 * Creates the bridge of one web view. It holds the shared bridge state and the window and web view
 * labels, and it makes that view's own reader, parked answers and started calls.
 */
#include "shell/bridge/webview_bridge.h"

#include "shell/bridge/script_bridge.h"

namespace pos::shell::bridge {

std::shared_ptr<WebViewBridge> make_webview_bridge(std::shared_ptr<BridgeShared> shared,
                                                   std::string window_label, std::string webview_label) {
    return std::make_shared<WebViewBridge>(std::move(shared), std::move(window_label),
                                           std::move(webview_label));
}

}  // namespace pos::shell::bridge
