#include "shell/Application.hpp"

#include <iostream>

namespace tavrix::shell {

Application::Application(AppConfig config, AssetServer assets, std::unique_ptr<Platform> platform,
                         SetupHook setup)
    : m_config(std::move(config)), m_assets(assets), m_platform(std::move(platform)),
      m_setup(std::move(setup)) {}

int Application::run(RunEventHandler handler) {
    m_run_event_handler = std::move(handler);
    PlatformCallbacks callbacks;
    callbacks.ready = [this](std::vector<std::string> urls) { become_ready(std::move(urls)); };
    callbacks.run_event = [this](const RunEvent& event) {
        if (m_run_event_handler) {
            m_run_event_handler(*this, event);
        }
    };
    return m_platform->run(m_config, std::move(callbacks));
}

void Application::become_ready(std::vector<std::string> launch_urls) {
    m_launch_urls = std::move(launch_urls);
    for (const auto& window_config : m_config.windows) {
        auto window = m_platform->create_window(m_config, window_config, *this);
        if (!window) {
            std::cerr << "Failed to create window " << window_config.label << ": "
                      << window.error().message << '\n';
            m_platform->exit(1);
            return;
        }
        m_windows.emplace(window_config.label, std::move(*window));
    }
    if (m_setup) {
        if (auto result = m_setup(*this); !result) {
            std::cerr << "Failed to setup app: " << result.error().message << '\n';
            m_platform->exit(1);
            return;
        }
    }
    for (const auto& hook : m_ready_hooks) {
        hook(*this);
    }
}

Window* Application::window(std::string_view label) {
    const auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void Application::exit(int code) { m_platform->exit(code); }

void Application::post(std::function<void()> task) { m_platform->post(std::move(task)); }

std::optional<AssetResponse> Application::serve_asset(std::string_view url) {
    const auto path = request_path_of(url, "localhost");
    if (!path) {
        return std::nullopt;
    }
    return m_assets.serve(*path);
}

void Application::handle_script_message(WebView& /*view*/, std::string_view /*page_url*/,
                                        std::string /*message*/, ScriptReply reply) {
    reply(R"({"ok":false,"error":"no bridge commands are available"})");
}

void Application::document_changed(WebView& /*view*/) {}

std::string Application::injected_script() const { return {}; }

} // namespace tavrix::shell
