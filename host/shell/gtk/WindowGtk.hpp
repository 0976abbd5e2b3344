#pragma once

#include "shell/Config.hpp"
#include "shell/Window.hpp"
#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/WebViewGtk.hpp"

#include <cstdint>
#include <gtk/gtk.h>
#include <memory>

namespace tavrix::shell::gtk {

class WindowGtk final : public Window {
  public:
    WindowGtk(GtkApplication* app, WebKitWebContext* context, const AppConfig& config,
              const WindowConfig& window, WebViewHost& host);
    ~WindowGtk() override;
    WindowGtk(const WindowGtk&) = delete;
    WindowGtk& operator=(const WindowGtk&) = delete;
    WindowGtk(WindowGtk&&) = delete;
    WindowGtk& operator=(WindowGtk&&) = delete;

    [[nodiscard]] GtkWindow* native() const { return m_window.get(); }
    [[nodiscard]] WebViewGtk& gtk_web_view() { return *m_web_view; }
    // Wall-clock time (µs since the epoch) at which the window was first mapped, 0 before.
    [[nodiscard]] std::int64_t first_mapped_at() const { return m_first_mapped_at; }

  protected:
    Result<void> show_impl() override;
    Result<void> unminimize_impl() override;
    Result<void> focus_impl() override;
    Result<void> hide_impl() override;
    Result<void> minimize_impl() override;
    [[nodiscard]] WindowState state_impl() const override;
    WebView& web_view_impl() override { return *m_web_view; }

  private:
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_title(GObject* view, GParamSpec* spec, gpointer self);
    static void on_close_action(GSimpleAction* action, GVariant* parameter, gpointer self);
    // Hands the activation token of the launch being handled, if any, to the window so the
    // desktop lets it come to the front.
    void take_activation_token();

    std::unique_ptr<WebViewGtk> m_web_view;
    // A reference of ours beside GTK's own list of toplevels; empty once the window is destroyed.
    // Declared after the view, so it is released before the view goes.
    GObjectPtr<GtkWindow> m_window;
    std::int64_t m_first_mapped_at = 0;
};

} // namespace tavrix::shell::gtk
