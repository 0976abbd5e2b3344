#include "shell/bridge/Channel.hpp"

namespace tavrix::shell {

void Channel::send(const nlohmann::json& message) {
    // Index and hand-over under one lock, so the order of hand-over is the order of indices.
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return;
    }
    m_deliver({{"index", m_next_index++}, {"message", message}});
}

void Channel::close() {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_deliver({{"index", m_next_index}, {"end", true}});
}

bool Channel::closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace tavrix::shell
