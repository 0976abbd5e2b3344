#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace tavrix::shell {

// Host-side objects the page refers to by a numeric `rid`.
class ResourceTable {
  public:
    std::uint32_t add(std::shared_ptr<void> resource);
    template <typename T> std::shared_ptr<T> get(std::uint32_t rid) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_resources.find(rid);
        return it == m_resources.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    // False when there is no such resource.
    bool close(std::uint32_t rid);

  private:
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, std::shared_ptr<void>> m_resources;
    std::uint32_t m_next = 1;
};

} // namespace tavrix::shell
