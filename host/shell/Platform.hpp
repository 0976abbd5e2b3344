#pragma once

#include "shell/Config.hpp"
#include "shell/PlatformTypes.hpp"
#include "shell/Result.hpp"
#include "shell/RunEvent.hpp"
#include "shell/Tray.hpp"
#include "shell/Window.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::shell {

class WebViewHost;

// What the save dialog offers: a title, the file name it starts with, and the file kinds it lists.
struct SaveDialogOptions {
    std::string title;
    std::string suggested_name;
    struct Filter {
        std::string name;
        std::vector<std::string> extensions;
    };
    std::vector<Filter> filters;
};

// What the event loop reports to the core.
struct PlatformCallbacks {
    // The application became ready; `launch_urls` are the URLs it was started with.
    std::function<void(std::vector<std::string> launch_urls)> ready;
    std::function<void(const RunEvent&)> run_event;
};

// A desktop backend: event loop, windows and the operating-system services. Public calls forward
// to per-backend `*_impl` hooks.
class Platform {
  public:
    Platform() = default;
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    Platform(Platform&&) = delete;
    Platform& operator=(Platform&&) = delete;

    // Runs the event loop until `exit` is requested; returns the exit code.
    int run(const AppConfig& config, PlatformCallbacks callbacks) {
        return run_impl(config, std::move(callbacks));
    }
    // Queues a task on the main loop; safe to call from any thread.
    void post(std::function<void()> task) { post_impl(std::move(task)); }
    // Asks the event loop to end with `code` after an orderly shutdown.
    void exit(int code) { exit_impl(code); }

    Result<std::unique_ptr<Window>> create_window(const AppConfig& config,
                                                  const WindowConfig& window, WebViewHost& host) {
        return create_window_impl(config, window, host);
    }

    // Opens a URL with the desktop's default handler; `done` runs on the main thread.
    void open_uri(const std::string& uri, std::function<void(Result<void>)> done) {
        open_uri_impl(uri, std::move(done));
    }
    // Shows a file in the file manager.
    void reveal_item(const std::string& path, std::function<void(Result<void>)> done) {
        reveal_item_impl(path, std::move(done));
    }
    Result<std::unique_ptr<Tray>> create_tray(const TrayConfig& config) {
        return create_tray_impl(config);
    }
    // Whether the desktop's notification service can be reached; `done` runs on the main thread.
    void notifications_available(std::function<void(bool)> done) {
        notifications_available_impl(std::move(done));
    }
    // Posts a notification without waiting for it; failures are dropped.
    void notify(const std::string& title, const std::string& body) { notify_impl(title, body); }
    // Asks the user where to save a file; `done` runs on the main thread with the chosen path, or
    // with no value when the user cancelled.
    void choose_save_path(const SaveDialogOptions& options,
                          std::function<void(Result<std::optional<std::string>>)> done) {
        choose_save_path_impl(options, std::move(done));
    }
    [[nodiscard]] std::vector<Monitor> monitors() const { return monitors_impl(); }
    [[nodiscard]] std::optional<Position> cursor_position() const { return cursor_position_impl(); }
    [[nodiscard]] std::optional<std::string> user_directory(UserDirectory kind,
                                                            const std::string& identifier) const {
        return user_directory_impl(kind, identifier);
    }

  protected:
    virtual int run_impl(const AppConfig& config, PlatformCallbacks callbacks) = 0;
    virtual void post_impl(std::function<void()> task) = 0;
    virtual void exit_impl(int code) = 0;
    virtual Result<std::unique_ptr<Window>>
    create_window_impl(const AppConfig& config, const WindowConfig& window, WebViewHost& host) = 0;
    virtual void open_uri_impl(const std::string& uri, std::function<void(Result<void>)> done) = 0;
    virtual void reveal_item_impl(const std::string& path,
                                  std::function<void(Result<void>)> done) = 0;
    virtual Result<std::unique_ptr<Tray>> create_tray_impl(const TrayConfig& config) = 0;
    virtual void notifications_available_impl(std::function<void(bool)> done) = 0;
    virtual void notify_impl(const std::string& title, const std::string& body) = 0;
    // A backend without native file dialogs refuses. (Overrides keep the callback, so it is
    // taken by value although this one only calls it.)
    // NOLINTBEGIN(performance-unnecessary-value-param)
    virtual void
    choose_save_path_impl(const SaveDialogOptions& /*options*/,
                          std::function<void(Result<std::optional<std::string>>)> done) {
        done(fail("not supported on this platform"));
    }
    // NOLINTEND(performance-unnecessary-value-param)
    [[nodiscard]] virtual std::vector<Monitor> monitors_impl() const = 0;
    [[nodiscard]] virtual std::optional<Position> cursor_position_impl() const = 0;
    [[nodiscard]] virtual std::optional<std::string>
    user_directory_impl(UserDirectory kind, const std::string& identifier) const = 0;
};

} // namespace tavrix::shell
