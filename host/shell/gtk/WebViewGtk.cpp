#include "shell/gtk/WebViewGtk.hpp"

#include <memory>

namespace tavrix::shell::gtk {

namespace {

constexpr const char* message_handler_name = "tavrix";

} // namespace

WebViewGtk::WebViewGtk(std::string window_label, WebKitWebContext* context, WebViewHost& host,
                       const std::string& origin)
    : WebView(std::move(window_label)), m_host(host) {
    m_content_manager = adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* content = m_content_manager.get();
    const std::string script = host.injected_script(this->window_label());
    if (!script.empty()) {
        // Only documents of the application's own origin get the bridge.
        const std::string pattern = origin + "/*";
        const char* allow[] = {pattern.c_str(), nullptr};
        const std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> user_script(
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr),
            &webkit_user_script_unref);
        webkit_user_content_manager_add_script(content, user_script.get());
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, message_handler_name, nullptr);
    g_signal_connect(content, "script-message-with-reply-received::tavrix",
                     G_CALLBACK(on_script_message), this);

    m_view = sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                               "user-content-manager", content, nullptr)));
    WebKitWebView* view = m_view.get();
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Software rendering only: a compositor buys nothing for this interface and costs memory.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, g_getenv("TAVRIX_DEVTOOLS") != nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    // `window.open` never makes a second view: the host opens allowed addresses outside. Opening
    // is allowed without a click because the page asks only after its own awaited work (sign-in
    // opens the browser once its authorization request is ready).
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    m_media = std::make_unique<MediaPermissionGtk>(view, origin);
}

WebViewGtk::~WebViewGtk() {
    m_media.reset();
    g_signal_handlers_disconnect_by_data(m_content_manager.get(), this);
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
}

void WebViewGtk::load(const std::string& url) {
    webkit_web_view_load_uri(m_view.get(), url.c_str());
}

void WebViewGtk::evaluate_script_impl(const std::string& script) {
    webkit_web_view_evaluate_javascript(m_view.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

std::string WebViewGtk::url_impl() const {
    const char* uri = webkit_web_view_get_uri(m_view.get());
    return uri == nullptr ? std::string{} : std::string{uri};
}

gboolean WebViewGtk::on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer self) {
    auto* view = static_cast<WebViewGtk*>(self);
    std::string message = take_string(jsc_value_to_json(value, 0));
    // The answer may come after this handler returns, so the reply and the script context get
    // references of their own. They are taken over only when the answer is given: a reply that
    // is withheld (dropped unanswered) must not be released, or its promise would settle.
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    const std::string page_url = view->url();
    view->m_host.handle_script_message(
        *view, page_url, std::move(message), [reply, context](const std::string& envelope) {
            const std::unique_ptr<WebKitScriptMessageReply,
                                  decltype(&webkit_script_message_reply_unref)>
                answered(reply, &webkit_script_message_reply_unref);
            const auto owned_context = adopt(context);
            const auto answer = adopt(jsc_value_new_string(context, envelope.c_str()));
            webkit_script_message_reply_return_value(reply, answer.get());
        });
    return TRUE;
}

GtkWidget* WebViewGtk::on_create(WebKitWebView* /*view*/, WebKitNavigationAction* action,
                                 gpointer self) {
    auto* view = static_cast<WebViewGtk*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && *uri != '\0') {
        view->m_host.new_window_requested(*view, uri);
    }
    return nullptr;
}

void WebViewGtk::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        auto* view = static_cast<WebViewGtk*>(self);
        view->m_host.document_changed(*view);
    }
}

} // namespace tavrix::shell::gtk
