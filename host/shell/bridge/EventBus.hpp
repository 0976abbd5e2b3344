#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrix::shell {

class WebView;

// Page listeners of named events. Main thread only.
class EventBus {
  public:
    // Hands a delivery script to a view.
    using Deliver =
        std::function<void(WebView& view, std::uint32_t handler, const nlohmann::json& event)>;

    explicit EventBus(Deliver deliver) : m_deliver(std::move(deliver)) {}

    std::uint32_t listen(WebView& view, std::string event, std::uint32_t handler);
    void unlisten(WebView& view, const std::string& event, std::uint32_t event_id);
    // To every listener of `event`, in every window.
    void emit(const std::string& event, const nlohmann::json& payload);
    // To the listeners of `event` in the window labelled `window`.
    void emit_to(const std::string& window, const std::string& event,
                 const nlohmann::json& payload);
    // Drops everything a view's old document registered.
    void forget(WebView& view);
    [[nodiscard]] std::size_t listener_count(const std::string& event) const;

    // Event names are letters, digits and "-", "/", ":", "_".
    static bool valid_name(const std::string& event);

  private:
    struct Listener {
        WebView* view;
        std::string event;
        std::uint32_t id;
        std::uint32_t handler;
    };

    Deliver m_deliver;
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

} // namespace tavrix::shell
