#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace tavrix::shell {

// The host end of a page channel. Every message gets the next index, counted from 0, and is
// handed to `deliver` in that order; `close` sends the end marker, whose index is the one after
// the last message. Safe to use from any thread.
class Channel {
  public:
    using Deliver = std::function<void(const nlohmann::json& item)>;

    Channel(std::uint32_t id, Deliver deliver) : m_id(id), m_deliver(std::move(deliver)) {}

    [[nodiscard]] std::uint32_t id() const { return m_id; }
    void send(const nlohmann::json& message);
    void close();
    [[nodiscard]] bool closed() const;

  private:
    std::uint32_t m_id;
    Deliver m_deliver;
    mutable std::mutex m_mutex;
    std::uint64_t m_next_index = 0;
    bool m_closed = false;
};

} // namespace tavrix::shell
