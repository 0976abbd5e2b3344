#pragma once

#include "shell/WebViewHost.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace tavrix::shell {

// The answer to one bridge call. Copies share one state; the first resolve or reject wins and
// later ones are ignored. Safe to use from any thread: the answer is handed to the page on the
// main thread.
class Reply {
  public:
    using Poster = std::function<void(std::function<void()>)>;

    Reply(ScriptReply reply, Poster post);

    void resolve(const nlohmann::json& value) const;
    void reject(const nlohmann::json& error) const;
    // Settles nothing, ever: the page's promise stays pending. For a command that ends the page
    // together with the process (a restart), where any answer would reach a page that is going.
    void withhold() const;

    // The envelope the injected script unpacks.
    static std::string ok_envelope(const nlohmann::json& value);
    static std::string error_envelope(const nlohmann::json& error);

  private:
    struct State {
        State(ScriptReply answer, Poster poster);
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        State(State&&) = delete;
        State& operator=(State&&) = delete;
        void finish(std::string envelope);
        void withhold();

        std::mutex mutex;
        bool done = false;
        ScriptReply reply;
        Poster post;
        std::thread::id main_thread;
    };

    std::shared_ptr<State> m_state;
};

} // namespace tavrix::shell
