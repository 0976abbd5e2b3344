#pragma once

#include "shell/Result.hpp"
#include "shell/bridge/Channel.hpp"
#include "shell/bridge/Param.hpp"
#include "shell/bridge/Reply.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrix::shell {

class Application;
class WebView;

// One bridge call as a service sees it. `view` is the web view the call came from.
struct CommandCall {
    Application& app;
    WebView& view;
    nlohmann::json args;
};

enum class Execution {
    // On the main loop (window and web-view work, quick answers).
    Main,
    // On a worker thread; the answer reaches the page through the main loop.
    Worker,
};

using CommandHandler = std::function<void(CommandCall& call, const Reply& reply)>;
// The common form: the result, or an error whose text the page receives.
using SimpleHandler = std::function<Result<nlohmann::json>(CommandCall& call)>;

struct Command {
    std::string name;
    std::vector<Param> params;
    CommandHandler handler;
    Execution execution = Execution::Main;
};

// A named bridge service: its commands and the listeners pages registered with it.
class Service {
  public:
    using StartHook = std::function<Result<void>(Application&)>;

    explicit Service(std::string name) : m_name(std::move(name)) {}

    Service& command(std::string name, std::vector<Param> params, CommandHandler handler,
                     Execution execution = Execution::Main);
    Service& simple(std::string name, std::vector<Param> params, SimpleHandler handler,
                    Execution execution = Execution::Main);
    // Adds "register_listener" and "remove_listener" (channels receiving this service's events).
    Service& with_listeners();
    Service& on_start(StartHook hook);

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] const Command* find(const std::string& command) const;
    Result<void> start(Application& app) const;

    // Sends `payload` to every channel registered for `event`; safe from any thread.
    void emit_to_listeners(const std::string& event, const nlohmann::json& payload) const;

  private:
    struct Listener {
        std::string event;
        std::shared_ptr<Channel> channel;
    };
    struct Listeners {
        std::mutex mutex;
        std::vector<Listener> entries;
    };

    std::string m_name;
    std::map<std::string, Command, std::less<>> m_commands;
    StartHook m_start;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
};

// The text every command without a native facility on this platform answers with.
inline constexpr const char* unsupported_text = "not supported on this platform";

} // namespace tavrix::shell
