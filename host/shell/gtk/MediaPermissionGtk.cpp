/*
 * Settles a web view's requests for user media, with one dialog serving however many requests
 * arrive while it is open. Each request first gets a decision from m_permission; when that is to
 * ask, the request is queued in m_waiting and a dialog is opened unless one is already showing.
 * The dialog's response stores a clear choice, then settle() gives the same answer to the whole
 * queue. The signal handlers carry a raw pointer to the object, and the destructor still uses the
 * view, so the view has to outlive it.
 */
#include "shell/gtk/MediaPermissionGtk.hpp"

#include <filesystem>

namespace tavrix::shell::gtk {

namespace {

// The answer lives beside the web view's own data (local storage, cookies).
std::filesystem::path store_path(WebKitWebView* view) {
    gchar* base = nullptr;
    WebKitWebContext* context = webkit_web_view_get_context(view);
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context);
    if (data != nullptr) {
        g_object_get(data, "base-data-directory", &base, nullptr);
    }
    const auto owned = adopt(base);
    // Without a base directory the path is built from the program name, which run_impl sets to the
    // application identifier: identifier "a.b" gives <user data dir>/a.b/media-permission, the
    // same directory web_context uses.
    std::filesystem::path dir =
        owned ? std::filesystem::path{owned.get()}
              : std::filesystem::path{g_get_user_data_dir()} / g_get_prgname();
    return dir / "media-permission";
}

} // namespace

MediaPermissionGtk::MediaPermissionGtk(WebKitWebView* view, const std::string& app_origin)
    : m_view(view), m_permission(app_origin, store_path(view)) {
    g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
}

MediaPermissionGtk::~MediaPermissionGtk() {
    // Disconnecting first keeps a late signal from reaching a destroyed object. Requests still
    // queued are then refused, so the page gets an answer instead of waiting.
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(m_dialog);
    }
    for (const auto& request : m_waiting) {
        webkit_permission_request_deny(request.get());
    }
}

gboolean MediaPermissionGtk::on_permission_request(WebKitWebView* view,
                                                   WebKitPermissionRequest* request,
                                                   gpointer self) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return FALSE; // other kinds keep WebKit's default
    }
    auto* media = static_cast<MediaPermissionGtk*>(self);
    auto* user_media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* uri = webkit_web_view_get_uri(view);
    const auto decision = media->m_permission.decide(
        uri == nullptr ? "" : uri,
        webkit_user_media_permission_is_for_video_device(user_media) != 0);
    switch (decision) {
    case MediaDecision::Allow:
        webkit_permission_request_allow(request);
        return TRUE;
    case MediaDecision::Deny:
        webkit_permission_request_deny(request);
        return TRUE;
    case MediaDecision::Ask:
        break;
    }
    // The request is only lent to the handler; it waits for the answer with a reference of its own.
    media->m_waiting.push_back(retain(request));
    // Two requests arriving together open one dialog: the second only joins the queue and shares
    // the first one's answer.
    if (media->m_dialog == nullptr) {
        media->ask();
    }
    return TRUE;
}

void MediaPermissionGtk::ask() {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
    // For a view not yet placed in a window, GTK returns the topmost ancestor or the view itself,
    // which must not be cast to a window; the dialog then has no parent.
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    m_dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", "Allow Tavrix to use your microphone?");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(m_dialog), "%s",
        "Voice messages are recorded with the microphone. Your answer is remembered.");
    gtk_dialog_add_buttons(GTK_DIALOG(m_dialog), "Don't Allow", GTK_RESPONSE_REJECT, "Allow",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Pressing Enter straight away refuses, so access takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_REJECT);
    g_signal_connect(m_dialog, "response", G_CALLBACK(on_dialog_response), this);
    gtk_widget_show_all(m_dialog);
}

void MediaPermissionGtk::on_dialog_response(GtkDialog* dialog, gint response, gpointer self) {
    auto* media = static_cast<MediaPermissionGtk*>(self);
    g_signal_handlers_disconnect_by_data(dialog, self);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Cleared before the queue is settled, so that a request arriving from then on can open a new
    // dialog.
    media->m_dialog = nullptr;
    // Closing the dialog without a choice refuses this time and asks again next time.
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
        media->m_permission.remember(response == GTK_RESPONSE_ACCEPT ? MediaAnswer::Granted
                                                                     : MediaAnswer::Denied);
    }
    media->settle(response == GTK_RESPONSE_ACCEPT);
}

void MediaPermissionGtk::settle(bool allow) {
    // The queue is moved to a local first: a request added while these are answered lands in the
    // emptied member and cannot invalidate the loop.
    std::vector<GObjectPtr<WebKitPermissionRequest>> waiting;
    waiting.swap(m_waiting);
    for (const auto& request : waiting) {
        if (allow) {
            webkit_permission_request_allow(request.get());
        } else {
            webkit_permission_request_deny(request.get());
        }
    }
}

} // namespace tavrix::shell::gtk
