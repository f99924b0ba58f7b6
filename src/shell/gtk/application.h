#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/app_builder.h"
#include "shell/bridge/script_bridge.h"
#include "shell/gtk/failure_hold.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/system_theme.h"
#include "shell/gtk/web_engine.h"
#include "shell/plugin_registry.h"

namespace pos::shell {

// The built application: its context, the program's command handler (shared by every web view's
// bridge), the plug-in store, the web engine's shared side and the windows; the toolkit's event
// loop on the main thread runs it.
class Application {
public:
    Application(AppBuilder builder, context::AppContext context);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the toolkit's runtime on the calling thread, which must be the main thread, and
    // registers the plug-ins. The error says why that failed.
    std::expected<void, BuildError> build();

    // Runs the event loop. The process ends inside it (exit code 0 once the last window is gone);
    // this returns only by throwing a fatal error that an event handler raised.
    [[noreturn]] void run();

private:
    static gboolean on_ready(gpointer self);

    void set_up();
    std::expected<void, std::string> create_window(const context::WindowSettings& settings);
    gtk::WebEngine& web_engine();
    gtk::WebViewHost* find_host(WebKitWebView* view) const;
    void window_closed(gtk::MainWindow& window);

    context::AppContext context_;
    std::string call_key_;
    std::shared_ptr<bridge::BridgeShared> bridge_shared_;
    std::optional<PluginStore> plugins_;
    bool runtime_found_ = false;
    gtk::FailureHold hold_;
    std::unique_ptr<gtk::SystemTheme> theme_;
    std::unique_ptr<gtk::WebEngine> engine_;
    std::vector<std::unique_ptr<gtk::MainWindow>> windows_;
};

}  // namespace pos::shell
