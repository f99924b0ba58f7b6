#include "shell/gtk/web_view_host.h"

#include <utility>

#include "context/build_settings.h"
#include "shell/gtk/scheme_exchange.h"
#include "shell/gtk/web_engine.h"

namespace pos::shell::gtk {
namespace {

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyRef = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

std::string start_address(const context::WebviewUrl& url) {
    if (const auto* external = std::get_if<context::WebviewUrl::External>(&url.value))
        return external->address.url.href();
    const auto& app = std::get<context::WebviewUrl::App>(url.value);
    return std::string(context::ASSET_ORIGIN) + "/" + app.path.generic_string();
}

// The engine options: developer tools off, scripts as configured, no swipe navigation, media
// that may start without a gesture, the configured user agent only when there is one. The engine
// has no zoom of its own on Ctrl with the wheel or keys, no status bubble and no autofill to turn
// off.
GRef<WebKitSettings> engine_settings(const context::WindowSettings& settings) {
    auto engine = GRef<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(engine.get(), FALSE);
    webkit_settings_set_enable_javascript(engine.get(), !settings.javascript_disabled);
    webkit_settings_set_enable_back_forward_navigation_gestures(engine.get(), FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(engine.get(), FALSE);
    if (settings.user_agent) webkit_settings_set_user_agent(engine.get(), settings.user_agent->c_str());
    return engine;
}

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                                 nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// The scripts that run at the start of every document in every frame: the page-world ones in their
// order, then the relay in the bridge's own world, whose handler listens in that world only.
GRef<WebKitUserContentManager> page_content(const WebViewParts& parts) {
    auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    for (const auto& source : parts.scripts.page_world) add_script(content.get(), source, nullptr);
    for (const auto& source : parts.plugin_scripts) add_script(content.get(), source, nullptr);
    const std::string world(BRIDGE_SCRIPT_WORLD);
    add_script(content.get(), parts.scripts.relay, world.c_str());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), std::string(BRIDGE_MESSAGE_HANDLER).c_str(), world.c_str());
    return content;
}

std::optional<std::string> string_member(JSCValue* object, const char* name) {
    auto member = GRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!member || !jsc_value_is_string(member.get())) return std::nullopt;
    gchar* text = jsc_value_to_string(member.get());
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

}  // namespace

WebViewHost::WebViewHost(FailureHold& hold, std::string window_origin)
    : hold_(hold), window_origin_(std::move(window_origin)) {}

WebViewHost::~WebViewHost() {
    if (!view_) return;
    // Going before the web view (the run is being torn down): leave it without our handlers.
    g_signal_handlers_disconnect_by_data(view_, this);
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
}

std::unique_ptr<WebViewHost> WebViewHost::create(GtkWindow* window, const context::WindowSettings& settings,
                                                 WebViewParts parts) {
    std::unique_ptr<WebViewHost> host(new WebViewHost(parts.hold, context::window_origin(settings.url)));
    host->content_ = page_content(parts);

    auto engine_options = engine_settings(settings);
    auto policies = GRef<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    host->view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", parts.engine.context(), "user-content-manager",
        host->content_.get(), "settings", engine_options.get(), "website-policies", policies.get(), nullptr));
    host->bridge_ =
        bridge::make_webview_bridge(std::move(parts.bridge_shared), settings.label, settings.label);
    host->connect(host->content_.get());

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host->view_));
    gtk_widget_show(GTK_WIDGET(host->view_));
    if (settings.focus) gtk_widget_grab_focus(GTK_WIDGET(host->view_));
    // Drops belong to the window's own handler, never to the page: the web view keeps no drop
    // target, so the drag goes past it to the window.
    gtk_drag_dest_unset(GTK_WIDGET(host->view_));

    webkit_web_view_load_uri(host->view_, start_address(settings.url).c_str());
    return host;
}

void WebViewHost::connect(WebKitUserContentManager* content) {
    // A page's request to close its window; the navigation check lets everything through, so
    // only new windows are refused there; no download or permission handler: the engine's
    // defaults apply.
    g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(content,
                     ("script-message-with-reply-received::" + std::string(BRIDGE_MESSAGE_HANDLER)).c_str(),
                     G_CALLBACK(on_script_message), this);
}

GtkWidget* WebViewHost::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // no new window, ever; the page gets none
}

gboolean WebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebViewHost::on_close(WebKitWebView* view, gpointer) {
    // The page's window.close(): the web view goes, the window stays open and empty.
    gtk_widget_destroy(GTK_WIDGET(view));
}

void WebViewHost::on_destroy(GtkWidget*, gpointer self) { static_cast<WebViewHost*>(self)->gone(); }

void WebViewHost::gone() {
    g_signal_handlers_disconnect_by_data(view_, this);
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
    view_ = nullptr;
    // Calls still being read find it gone and are answered so; repeats still waiting go unanswered.
    bridge_.reset();
}

gboolean WebViewHost::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                        WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<WebViewHost*>(data);
    self->hold_.guard([&] {
        // The relay posts {text, address}; anything else is not ours and is dropped unanswered.
        if (!jsc_value_is_object(message)) return;
        auto text = string_member(message, "text");
        auto address = string_member(message, "address");
        if (!text || !address) return;
        webkit_script_message_reply_ref(reply);
        bridge::MessageAnswer answer =
            [held = ReplyRef(reply),
             context = GRef<JSCContext>::share(jsc_value_get_context(message))](std::string answer_text) {
                auto value = GRef<JSCValue>::adopt(jsc_value_new_string(context.get(), answer_text.c_str()));
                webkit_script_message_reply_return_value(held.get(), value.get());
            };
        bridge::handle_bridge_message(self->bridge_, *text, *address, std::move(answer));
    });
    return TRUE;
}

}  // namespace pos::shell::gtk
