#pragma once

#include "shell/Config.hpp"
#include "shell/Platform.hpp"
#include "shell/Result.hpp"
#include "shell/RunEvent.hpp"
#include "shell/WebViewHost.hpp"
#include "shell/Window.hpp"
#include "shell/assets/AssetServer.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::shell {

// The running application: its configuration, windows, asset server and event loop.
class Application final : public WebViewHost {
public:
    using SetupHook = std::function<Result<void>(Application&)>;
    using ReadyHook = std::function<void(Application&)>;
    using RunEventHandler = std::function<void(Application&, const RunEvent&)>;

    Application(AppConfig config, AssetServer assets, std::unique_ptr<Platform> platform,
                SetupHook setup);

    // Runs the event loop; returns the process exit code.
    int run(RunEventHandler handler);

    [[nodiscard]] const AppConfig& config() const { return m_config; }
    [[nodiscard]] const AssetServer& assets() const { return m_assets; }
    // The window with this label, or nullptr.
    Window* window(std::string_view label);
    // Ends the event loop after an orderly shutdown.
    void exit(int code);
    // Queues work on the main loop from any thread.
    void post(std::function<void()> task);
    // Hooks run on the main thread after the setup step succeeded.
    void add_ready_hook(ReadyHook hook) { m_ready_hooks.push_back(std::move(hook)); }
    [[nodiscard]] const std::vector<std::string>& launch_urls() const { return m_launch_urls; }

    // WebViewHost
    std::optional<AssetResponse> serve_asset(std::string_view url) override;
    void handle_script_message(WebView& view, std::string_view page_url, std::string message,
                               ScriptReply reply) override;
    void document_changed(WebView& view) override;
    [[nodiscard]] std::string injected_script() const override;

private:
    void become_ready(std::vector<std::string> launch_urls);

    AppConfig m_config;
    AssetServer m_assets;
    std::unique_ptr<Platform> m_platform;
    SetupHook m_setup;
    RunEventHandler m_run_event_handler;
    std::vector<ReadyHook> m_ready_hooks;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> m_windows;
    std::vector<std::string> m_launch_urls;
};

} // namespace tavrix::shell
