/*
 * Declares the WebKitGTK side of WebView: an object holds references to a WebKitWebView and its
 * user content manager, and points back to the WebViewHost it was given. The private static
 * functions have the shape of GLib callbacks, which carry no C++ object, so each takes it as the
 * untyped self pointer.
 */
#pragma once

#include "shell/WebView.hpp"
#include "shell/WebViewHost.hpp"
#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/MediaPermissionGtk.hpp"

#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace tavrix::shell::gtk {

class WebViewGtk final : public WebView {
  public:
    WebViewGtk(std::string window_label, WebKitWebContext* context, WebViewHost& host,
               const std::string& origin);
    ~WebViewGtk() override;
    // Neither copied nor moved: a self pointer handed to a callback has to keep pointing at this
    // object.
    WebViewGtk(const WebViewGtk&) = delete;
    WebViewGtk& operator=(const WebViewGtk&) = delete;
    WebViewGtk(WebViewGtk&&) = delete;
    WebViewGtk& operator=(WebViewGtk&&) = delete;

    [[nodiscard]] WebKitWebView* native() const { return m_view.get(); }
    void load(const std::string& url);

  protected:
    void evaluate_script_impl(const std::string& script) override;
    [[nodiscard]] std::string url_impl() const override;

  private:
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

    WebViewHost& m_host;
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    // Sunk: the window holds the view as its child, and the view outlives that.
    GObjectPtr<WebKitWebView> m_view;
    // Declared last, so it is destroyed first, while the references above are still held.
    std::unique_ptr<MediaPermissionGtk> m_media;
};

} // namespace tavrix::shell::gtk
