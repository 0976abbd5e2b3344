/*
 * Declares the GTK implementation of Platform, which ties the application's main loop, its windows
 * and one shared web context together. run_impl creates the application and blocks in its loop;
 * launches reach on_activate or on_open, and both go through arrive(), which turns the first into
 * the ready callback and later ones into run events. Windows can be created only once run_impl has
 * made the application, and the first of them builds the web context that the others reuse.
 */
#pragma once

#include "shell/Platform.hpp"
#include "shell/WebViewHost.hpp"
#include "shell/gtk/GLibPtr.hpp"

#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace tavrix::shell::gtk {

// The activation token (startup notification id or XDG activation token) that came with the
// launch being handled right now, empty outside the handling of a launch or when none came.
// Main thread only.
std::string current_activation_token();

class PlatformGtk final : public Platform {
  public:
    PlatformGtk(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    ~PlatformGtk() override;
    PlatformGtk(const PlatformGtk&) = delete;
    PlatformGtk& operator=(const PlatformGtk&) = delete;
    PlatformGtk(PlatformGtk&&) = delete;
    PlatformGtk& operator=(PlatformGtk&&) = delete;

    [[nodiscard]] GtkApplication* native() const { return m_app.get(); }

  protected:
    int run_impl(const AppConfig& config, PlatformCallbacks callbacks) override;
    // Queues the task as an idle source on the default main context, so it runs later in the main
    // loop and not inside this call.
    void post_impl(std::function<void()> task) override;
    void exit_impl(int code) override;
    Result<std::unique_ptr<Window>> create_window_impl(const AppConfig& config,
                                                       const WindowConfig& window,
                                                       WebViewHost& host) override;
    void open_uri_impl(const std::string& uri, std::function<void(Result<void>)> done) override;
    void reveal_item_impl(const std::string& path, std::function<void(Result<void>)> done) override;
    Result<std::unique_ptr<Tray>> create_tray_impl(const TrayConfig& config) override;
    void notifications_available_impl(std::function<void(bool)> done) override;
    void notify_impl(const std::string& title, const std::string& body) override;
    void
    choose_save_path_impl(const SaveDialogOptions& options,
                          std::function<void(Result<std::optional<std::string>>)> done) override;
    [[nodiscard]] std::vector<Monitor> monitors_impl() const override;
    [[nodiscard]] std::optional<Position> cursor_position_impl() const override;
    [[nodiscard]] std::optional<std::string>
    user_directory_impl(UserDirectory kind, const std::string& identifier) const override;

  private:
    WebKitWebContext* web_context(const AppConfig& config, WebViewHost& host);
    void arrive(std::vector<std::string> urls, bool reopen);

    static void on_activate(GApplication* app, gpointer self);
    static void on_open(GApplication* app, GFile** files, gint count, const gchar* hint,
                        gpointer self);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

    int m_argc;
    char** m_argv;
    GObjectPtr<GtkApplication> m_app;
    GObjectPtr<WebKitWebContext> m_context;
    // Borrowed from the first window's creation and kept for the shared context: asset requests
    // from every window go to this host, so it must stay alive as long as they can arrive.
    WebViewHost* m_host = nullptr;
    PlatformCallbacks m_callbacks;
    // Set by the first launch signal, before the ready callback runs, so a launch arriving during
    // that callback is already treated as a later one.
    bool m_ready = false;
    // g_application_quit carries no exit code, so run_impl returns m_exit_code when this is set
    // and the loop's own status otherwise.
    bool m_exit_requested = false;
    int m_exit_code = 0;
    std::string m_identifier;
    std::string m_product_name;
};

} // namespace tavrix::shell::gtk
