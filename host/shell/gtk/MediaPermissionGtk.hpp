#pragma once

#include "shell/MediaPermission.hpp"
#include "shell/gtk/GLibPtr.hpp"

#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace tavrix::shell::gtk {

// Answers a web view's microphone requests: refused for any other origin, otherwise from the
// remembered answer, or by asking the user once with a native dialog.
class MediaPermissionGtk {
  public:
    MediaPermissionGtk(WebKitWebView* view, const std::string& app_origin);
    ~MediaPermissionGtk();
    MediaPermissionGtk(const MediaPermissionGtk&) = delete;
    MediaPermissionGtk& operator=(const MediaPermissionGtk&) = delete;
    MediaPermissionGtk(MediaPermissionGtk&&) = delete;
    MediaPermissionGtk& operator=(MediaPermissionGtk&&) = delete;

  private:
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static void on_dialog_response(GtkDialog* dialog, gint response, gpointer self);
    void ask();
    void settle(bool allow);

    WebKitWebView* m_view;
    MediaPermission m_permission;
    GtkWidget* m_dialog = nullptr;
    // Requests waiting for the open dialog.
    std::vector<GObjectPtr<WebKitPermissionRequest>> m_waiting;
};

} // namespace tavrix::shell::gtk
