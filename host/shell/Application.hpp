#pragma once

#include "shell/Config.hpp"
#include "shell/Platform.hpp"
#include "shell/Result.hpp"
#include "shell/RunEvent.hpp"
#include "shell/WebViewHost.hpp"
#include "shell/Window.hpp"
#include "shell/WorkerPool.hpp"
#include "shell/assets/AssetServer.hpp"
#include "shell/bridge/Channel.hpp"
#include "shell/bridge/EventBus.hpp"
#include "shell/bridge/ResourceTable.hpp"
#include "shell/bridge/Router.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::shell {

// The running application: its configuration, windows, asset server, bridge and event loop.
class Application final : public WebViewHost {
  public:
    using SetupHook = std::function<Result<void>(Application&)>;
    using ReadyHook = std::function<void(Application&)>;
    using RunEventHandler = std::function<void(Application&, const RunEvent&)>;
    using RunEventListener = std::function<void(Application&, const RunEvent&)>;

    Application(AppConfig config, AssetServer assets, std::unique_ptr<Platform> platform,
                Router router, SetupHook setup);

    // Runs the event loop; returns the process exit code.
    int run(RunEventHandler handler);

    [[nodiscard]] const AppConfig& config() const { return m_config; }
    [[nodiscard]] const AssetServer& assets() const { return m_assets; }
    [[nodiscard]] Platform& platform() { return *m_platform; }
    // The window with this label, or nullptr.
    Window* window(std::string_view label);
    [[nodiscard]] std::vector<Window*> windows();
    // Ends the event loop after an orderly shutdown.
    void exit(int code);
    // Queues work on the main loop from any thread.
    void post(std::function<void()> task);
    // Hooks run on the main thread after the setup step succeeded.
    void add_ready_hook(ReadyHook hook) { m_ready_hooks.push_back(std::move(hook)); }
    // Services see run events (for example URLs handed over by a second launch) before the
    // application's own handler.
    void add_run_event_listener(RunEventListener listener) {
        m_run_event_listeners.push_back(std::move(listener));
    }
    [[nodiscard]] const std::vector<std::string>& launch_urls() const { return m_launch_urls; }

    // Registers a service on the running application (the setup step's services).
    Result<void> add_service(std::unique_ptr<Service> service);
    [[nodiscard]] const Router& router() const { return m_router; }
    // The application keeps its trays for as long as it runs.
    Tray& add_tray(std::unique_ptr<Tray> tray) {
        m_trays.push_back(std::move(tray));
        return *m_trays.back();
    }
    EventBus& events() { return m_events; }
    ResourceTable& resources() { return m_resources; }
    // The host end of the page channel `id` of `view`'s current document.
    std::shared_ptr<Channel> channel(WebView& view, std::uint32_t id);
    // Emits an event to every listener; safe from any thread.
    void emit(const std::string& event, const nlohmann::json& payload);

    // WebViewHost
    std::optional<AssetResponse> serve_asset(std::string_view url) override;
    void handle_script_message(WebView& view, std::string_view page_url, std::string message,
                               ScriptReply reply) override;
    void document_changed(WebView& view) override;
    void new_window_requested(WebView& view, const std::string& url) override;
    [[nodiscard]] std::string injected_script(const std::string& window_label) const override;

    // Starts the services in registration order (done while building).
    Result<void> start_services();

  private:
    void become_ready(std::vector<std::string> launch_urls);
    [[nodiscard]] std::uint64_t generation(WebView& view) const;
    void deliver(WebView& view, std::uint64_t generation, std::uint32_t callback,
                 const nlohmann::json& payload);

    AppConfig m_config;
    AssetServer m_assets;
    std::unique_ptr<Platform> m_platform;
    Router m_router;
    SetupHook m_setup;
    EventBus m_events;
    ResourceTable m_resources;
    RunEventHandler m_run_event_handler;
    std::vector<RunEventListener> m_run_event_listeners;
    std::vector<ReadyHook> m_ready_hooks;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> m_windows;
    std::vector<std::unique_ptr<Tray>> m_trays;
    std::map<const WebView*, std::uint64_t> m_generations;
    std::vector<std::string> m_launch_urls;
    // Last member: its threads are joined before anything they might use is destroyed.
    WorkerPool m_workers{2};
};

} // namespace tavrix::shell
