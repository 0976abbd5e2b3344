/*
 * Connects the platform's event loop and web views to the bridge. When the platform reports ready,
 * the windows are created first, then the setup hook runs, then the ready hooks; a failure in
 * either of the first two ends the start-up. Script messages pass through the router to a command
 * handler, which runs inline or on the worker pool. Channel messages and events travel back as
 * scripts evaluated from tasks posted to the main loop. A generation number per web view ties
 * channel messages to the document they were meant for.
 */
#include "shell/Application.hpp"

#include "shell/bridge/BridgeScript.hpp"
#include "shell/bridge/GlobMatch.hpp"

#include <iostream>

namespace tavrix::shell {

namespace {

// Callback 7 with the payload {"a":1} becomes
// window.__TAVRIX_IPC__&&window.__TAVRIX_IPC__.callback(7,{"a":1}). The && guard makes the script
// do nothing in a page without the bridge object, and the replace handler substitutes invalid
// UTF-8 where dump would otherwise throw.
std::string callback_script(std::uint32_t callback, const nlohmann::json& payload) {
    return "window.__TAVRIX_IPC__&&window.__TAVRIX_IPC__.callback(" + std::to_string(callback) +
           "," + payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

} // namespace

Application::Application(AppConfig config, AssetServer assets, std::unique_ptr<Platform> platform,
                         Router router, SetupHook setup)
    : m_config(std::move(config)), m_assets(std::move(assets)), m_platform(std::move(platform)),
      m_router(std::move(router)), m_setup(std::move(setup)),
      m_events([](WebView& view, std::uint32_t handler, const nlohmann::json& event) {
          view.evaluate_script(callback_script(handler, event));
      }) {}

Result<void> Application::start_services() {
    // The first failure ends the loop: services before it have been started, those after it have
    // not.
    for (const auto& service : m_router.services()) {
        if (auto started = service->start(*this); !started) {
            return fail("the " + service->name() +
                        " service failed to start: " + started.error().message);
        }
    }
    return {};
}

int Application::run(RunEventHandler handler) {
    m_run_event_handler = std::move(handler);
    PlatformCallbacks callbacks;
    callbacks.ready = [this](std::vector<std::string> urls) { become_ready(std::move(urls)); };
    callbacks.run_event = [this](const RunEvent& event) {
        for (const auto& listener : m_run_event_listeners) {
            listener(*this, event);
        }
        // The handler may be empty, and calling an empty std::function would throw.
        if (m_run_event_handler) {
            m_run_event_handler(*this, event);
        }
    };
    return m_platform->run(m_config, std::move(callbacks));
}

void Application::become_ready(std::vector<std::string> launch_urls) {
    // Stored before anything else, so the setup and ready hooks can already read launch_urls().
    m_launch_urls = std::move(launch_urls);
    for (const auto& window_config : m_config.windows) {
        auto window = m_platform->create_window(m_config, window_config, *this);
        if (!window) {
            std::cerr << "Failed to create window " << window_config.label << ": "
                      << window.error().message << '\n';
            m_platform->exit(1);
            return;
        }
        // emplace keeps the existing entry when a label repeats, so this relies on
        // ApplicationBuilder::build having refused duplicate labels.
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

std::vector<Window*> Application::windows() {
    std::vector<Window*> all;
    all.reserve(m_windows.size());
    for (auto& [label, window] : m_windows) {
        all.push_back(window.get());
    }
    return all;
}

void Application::exit(int code) {
    m_platform->exit(code);
}

void Application::post(std::function<void()> task) {
    m_platform->post(std::move(task));
}

Result<void> Application::add_service(std::unique_ptr<Service> service) {
    // Taken before the move below empties `service`, and used only once the router has accepted
    // it.
    const Service* added = service.get();
    if (auto result = m_router.add(std::move(service)); !result) {
        return result;
    }
    return added->start(*this);
}

std::uint64_t Application::generation(WebView& view) const {
    // A view that has not yet reported a document change counts as generation 0.
    const auto it = m_generations.find(&view);
    return it == m_generations.end() ? 0 : it->second;
}

void Application::deliver(WebView& view, std::uint64_t expected_generation, std::uint32_t callback,
                          const nlohmann::json& payload) {
    // A message for a document that has since been replaced must not reach the new one, whose
    // callbacks may reuse the same ids.
    if (generation(view) == expected_generation) {
        view.evaluate_script(callback_script(callback, payload));
    }
}

std::shared_ptr<Channel> Application::channel(WebView& view, std::uint32_t id) {
    // The generation is fixed when the channel is made and compared only when the posted task
    // runs. A channel made at generation 3 whose page is replaced meanwhile finds 4 in deliver,
    // and its message is dropped. The item is captured by value because the task outlives the
    // reference passed in.
    const std::uint64_t current = generation(view);
    WebView* target = &view;
    return std::make_shared<Channel>(id, [this, target, current, id](const nlohmann::json& item) {
        post([this, target, current, id, item] { deliver(*target, current, id, item); });
    });
}

void Application::emit(const std::string& event, const nlohmann::json& payload) {
    post([this, event, payload] { m_events.emit(event, payload); });
}

std::optional<AssetResponse> Application::serve_asset(std::string_view url) {
    const auto path = request_path_of(url, "localhost");
    if (!path) {
        return std::nullopt;
    }
    return m_assets.serve(*path);
}

void Application::handle_script_message(WebView& view, std::string_view page_url,
                                        std::string message, ScriptReply script_reply) {
    Reply reply(std::move(script_reply),
                [this](std::function<void()> task) { post(std::move(task)); });
    auto routed = m_router.route(view.window_label(), page_url, message);
    // A call the router refuses is answered here and never reaches a handler.
    if (!routed) {
        reply.reject(routed.error());
        return;
    }
    const Command* command = routed->command;
    // The closure owns the arguments because a worker may run it after this function has returned
    // and `routed` is gone. It is mutable so that they can be moved on into the call.
    auto run_command = [this, &view, command, reply,
                        args = std::move(routed->invocation.args)]() mutable {
        CommandCall call{*this, view, std::move(args)};
        try {
            // A handler that throws a std::exception still gets its call answered, and the
            // exception does not escape into the worker or the platform's callback.
            command->handler(call, reply);
        } catch (const std::exception& error) {
            reply.reject(std::string("the command failed: ") + error.what());
        }
    };
    if (command->execution == Execution::Worker) {
        m_workers.submit(std::move(run_command));
    } else {
        run_command();
    }
}

void Application::document_changed(WebView& view) {
    // A missing entry starts at 0, so the first change gives 1. Raising the number cuts off
    // channels of the previous document. Events are sent without a generation check, which is why
    // the bus has to forget the view as well.
    ++m_generations[&view];
    m_events.forget(view);
}

void Application::new_window_requested(WebView& view, const std::string& url) {
    // The same rule as the opener command: only the application's own pages, and only the
    // addresses the window may open (web, e-mail, telephone).
    if (Router::origin_of(view.url()) != m_router.origin()) {
        return;
    }
    // One matching pattern is enough; with no patterns for the window, the address is refused.
    bool allowed = false;
    for (const auto& pattern : m_router.permissions().url_scope(view.window_label(), "opener")) {
        allowed = allowed || glob_match(pattern, url);
    }
    if (!allowed) {
        std::cerr
            << "[opener] a new window was refused for an address outside the allowed schemes\n";
        return;
    }
    m_platform->open_uri(url, [](const Result<void>& opened) {
        if (!opened) {
            std::cerr << "[opener] the address could not be opened: " << opened.error().message
                      << '\n';
        }
    });
}

std::string Application::injected_script(const std::string& window_label) const {
    return bridge_script(window_label);
}

} // namespace tavrix::shell
