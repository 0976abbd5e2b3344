/*
 * Settles one page call at most once, from whichever thread gets there first. Copies of a `Reply`
 * share a `State`, whose `done` flag is claimed under the mutex by `finish` or `withhold`. The
 * answer then runs directly on the main thread or is posted to it, and if the last copy goes away
 * unsettled, the destructor sends an error.
 */
#include "shell/bridge/Reply.hpp"

namespace tavrix::shell {

// The constructing thread is recorded as the main thread, so a `Reply` has to be created there.
Reply::State::State(ScriptReply answer, Poster poster)
    : reply(std::move(answer)), post(std::move(poster)), main_thread(std::this_thread::get_id()) {}

Reply::State::~State() {
    if (!done && reply) {
        // A command that dropped its answer must still settle the page's promise.
        auto pending = std::make_shared<ScriptReply>(std::move(reply));
        auto deliver = [pending] {
            (*pending)(error_envelope("the command ended without an answer"));
        };
        if (std::this_thread::get_id() == main_thread || !post) {
            deliver();
        } else {
            post(deliver);
        }
    }
}

void Reply::State::finish(std::string envelope) {
    std::unique_lock lock(mutex);
    if (done) {
        return;
    }
    done = true;
    if (std::this_thread::get_id() == main_thread || !post) {
        ScriptReply answer = std::move(reply);
        // Unlocking first lets the callback use this same `Reply` without deadlock; it finds
        // `done` set and returns.
        lock.unlock();
        answer(std::move(envelope));
        return;
    }
    auto pending = std::make_shared<ScriptReply>(std::move(reply));
    post([pending, text = std::move(envelope)]() mutable { (*pending)(std::move(text)); });
}

void Reply::State::withhold() {
    std::unique_lock lock(mutex);
    if (done) {
        return;
    }
    done = true;
    // Dropped without being called: the backend's reply is never returned, so the promise stays
    // pending until the page goes away.
    ScriptReply dropped = std::move(reply);
    // Locals are destroyed in reverse order, so without this the reply would be destroyed while
    // the mutex is held.
    lock.unlock();
}

Reply::Reply(ScriptReply reply, Poster post)
    : m_state(std::make_shared<State>(std::move(reply), std::move(post))) {}

void Reply::resolve(const nlohmann::json& value) const {
    m_state->finish(ok_envelope(value));
}

void Reply::reject(const nlohmann::json& error) const {
    m_state->finish(error_envelope(error));
}

void Reply::withhold() const {
    m_state->withhold();
}

std::string Reply::ok_envelope(const nlohmann::json& value) {
    // By default `dump` throws on invalid UTF-8; the replace handler substitutes U+FFFD, so such
    // text still gets an answer.
    return nlohmann::json{{"ok", true}, {"value", value}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Reply::error_envelope(const nlohmann::json& error) {
    return nlohmann::json{{"ok", false}, {"error", error}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tavrix::shell
