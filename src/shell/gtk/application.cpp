#include "shell/gtk/application.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "context/build_settings.h"
#include "shell/app_handle.h"
#include "shell/data_folder.h"
#include "shell/gtk/desktop_language.h"
#include "shell/gtk/missing_runtime_dialog.h"
#include "shell/gtk/runtime_check.h"
#include "shell/missing_runtime.h"
#include "shell/page_scripts.h"
#include "shell/ready_setup.h"

namespace pos::shell {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string display_description() {
    if (auto display = environment("WAYLAND_DISPLAY"); display && !display->empty())
        return "cannot open display: " + *display;
    if (auto display = environment("DISPLAY"); display && !display->empty())
        return "cannot open display: " + *display;
    return "cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

}  // namespace

Application::Application(AppBuilder builder, context::AppContext context)
    : context_(std::move(context)),
      call_key_(std::move(builder.call_key_)),
      bridge_shared_(std::make_shared<bridge::BridgeShared>(
          bridge::BridgeShared{call_key_, &context_.authority, std::move(builder.command_handler_)})) {}

// Reached only when a fatal error unwinds out of the loop: the windows go without ending the process
// on their way out, the fatal exit code is the start routine's to give.
Application::~Application() { windows_.clear(); }

std::expected<void, BuildError> Application::build() {
    // The toolkit's loop belongs to the thread that started the process.
    if (gettid() != getpid())
        return std::unexpected(BuildError{"the event loop must be created on the main thread"});

    // The command line is the program's own and never reaches the toolkit's option parsing.
    g_set_prgname(std::string(context::PACKAGE_NAME).c_str());
    g_set_application_name(std::string(context::PRODUCT_NAME).c_str());
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(BuildError{display_description()});

    // Whether the web engine can render pages is asked once, with the runtime; the answer counts
    // when the first web view is made.
    runtime_found_ = gtk::web_runtime_found();
    plugins_.emplace(build_plugin_store(context_.config.plugin_settings));
    return {};
}

void Application::run() {
    g_idle_add(on_ready, this);
    gtk_main();
    hold_.raise_held();
    // The loop ended without a failure and without a window closing: the same end as the last
    // window's.
    std::exit(0);
}

gboolean Application::on_ready(gpointer data) {
    auto* self = static_cast<Application*>(data);
    self->hold_.guard([self] { self->set_up(); });
    return G_SOURCE_REMOVE;
}

void Application::set_up() {
    theme_ = std::make_unique<gtk::SystemTheme>();
    auto done = run_ready_setup(
        context_.config.windows,
        ReadySteps{
            .create_window =
                [this](const context::WindowSettings& settings) { return create_window(settings); },
            .prepare_assets =
                [this] {
                    AppHandle handle(context_);
                    context_.assets->prepare_assets(handle);
                },
            .setup_hook = []() -> std::expected<void, std::string> { return {}; },
        });
    if (!done) hold_.hold_unreported(done.error());
}

std::expected<void, std::string> Application::create_window(const context::WindowSettings& settings) {
    auto& window = *windows_.emplace_back(std::make_unique<gtk::MainWindow>(
        settings, context_.default_window_icon, [this](gtk::MainWindow& closed) { window_closed(closed); }));

    if (!runtime_found_) {
        gtk::show_missing_runtime_dialog(missing_runtime_text());
        return std::unexpected(std::string(RUNTIME_MISSING_ERROR));
    }
    window.set_web_view(gtk::WebViewHost::create(
        window.window(), settings,
        gtk::WebViewParts{
            .engine = web_engine(),
            .bridge_shared = bridge_shared_,
            .scripts = render_page_scripts(call_key_, settings.label, settings.label),
            .plugin_scripts = context_.plugin_page_scripts.value_or(std::vector<std::string>{}),
            .hold = hold_,
        }));
    return {};
}

gtk::WebEngine& Application::web_engine() {
    if (!engine_) {
        const auto folders = resolve_webview_data_folder(
            context_.config.identifier,
            {environment("XDG_DATA_HOME"), environment("XDG_CACHE_HOME"), std::string(g_get_home_dir())});
        engine_ = std::make_unique<gtk::WebEngine>(
            folders, gtk::desktop_interface_language(), *context_.assets,
            [this](WebKitWebView* view) { return find_host(view); }, hold_);
    }
    return *engine_;
}

gtk::WebViewHost* Application::find_host(WebKitWebView* view) const {
    if (!view) return nullptr;
    for (const auto& window : windows_) {
        if (auto* host = window->web_view(); host && host->view() == view) return host;
    }
    return nullptr;
}

void Application::window_closed(gtk::MainWindow& window) {
    std::erase_if(windows_, [&](const auto& held) { return held.get() == &window; });
    if (!windows_.empty() || hold_.holds_failure()) return;
    // No window is left and nothing prevents the exit: the process ends here, from inside the loop.
    std::exit(0);
}

}  // namespace pos::shell
