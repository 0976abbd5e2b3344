#pragma once

#include <filesystem>
#include <mutex>

namespace tavrix::updater {

// The executable a restart starts: the running one until an update installs a new one. Shared
// by the update and process services; safe from any thread.
class RestartTarget {
  public:
    explicit RestartTarget(std::filesystem::path executable) : m_path(std::move(executable)) {}

    void set(std::filesystem::path executable) {
        const std::lock_guard lock(m_mutex);
        m_path = std::move(executable);
    }
    std::filesystem::path path() const {
        const std::lock_guard lock(m_mutex);
        return m_path;
    }

  private:
    mutable std::mutex m_mutex;
    std::filesystem::path m_path;
};

} // namespace tavrix::updater
