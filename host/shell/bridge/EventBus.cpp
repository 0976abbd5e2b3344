/*
 * Keeps one flat list of page listeners and passes an emitted event to those whose name matches,
 * in order of registration. Entries hold plain pointers to views, which emitting dereferences, so
 * `forget` has to run before a view is destroyed. The id from `listen` goes into the delivered
 * event and is what `unlisten` takes back.
 */
#include "shell/bridge/EventBus.hpp"

#include "shell/WebView.hpp"

#include <algorithm>

namespace tavrix::shell {

std::uint32_t EventBus::listen(WebView& view, std::string event, std::uint32_t handler) {
    const std::uint32_t id = m_next_id++;
    m_listeners.push_back({&view, std::move(event), id, handler});
    return id;
}

// View, name and id must agree, so one view cannot remove another's listener by passing its id.
// Without a match nothing happens.
void EventBus::unlisten(WebView& view, const std::string& event, std::uint32_t event_id) {
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return listener.view == &view && listener.event == event && listener.id == event_id;
    });
}

void EventBus::emit(const std::string& event, const nlohmann::json& payload) {
    // Copy: a handler may (indirectly) change the listener list.
    const auto listeners = m_listeners;
    for (const auto& listener : listeners) {
        if (listener.event == event) {
            m_deliver(*listener.view, listener.handler,
                      {{"event", event}, {"id", listener.id}, {"payload", payload}});
        }
    }
}

void EventBus::emit_to(const std::string& window, const std::string& event,
                       const nlohmann::json& payload) {
    // As in `emit`, the copy keeps iteration valid; a listener removed during the loop still gets
    // this event.
    const auto listeners = m_listeners;
    for (const auto& listener : listeners) {
        if (listener.event == event && listener.view->window_label() == window) {
            m_deliver(*listener.view, listener.handler,
                      {{"event", event}, {"id", listener.id}, {"payload", payload}});
        }
    }
}

void EventBus::forget(WebView& view) {
    std::erase_if(m_listeners, [&](const Listener& listener) { return listener.view == &view; });
}

std::size_t EventBus::listener_count(const std::string& event) const {
    return static_cast<std::size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(),
                      [&](const Listener& listener) { return listener.event == event; }));
}

// The length limit counts bytes, and non-ASCII characters fail the character test.
bool EventBus::valid_name(const std::string& event) {
    return !event.empty() && event.size() <= 256 && std::ranges::all_of(event, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

} // namespace tavrix::shell
