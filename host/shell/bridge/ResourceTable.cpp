/*
 * Hands out numeric ids for shared host objects, counting up from 1 under one mutex; closing drops
 * only the table's reference.
 */
#include "shell/bridge/ResourceTable.hpp"

namespace tavrix::shell {

std::uint32_t ResourceTable::add(std::shared_ptr<void> resource) {
    std::lock_guard lock(m_mutex);
    const std::uint32_t rid = m_next++;
    m_resources.emplace(rid, std::move(resource));
    return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
    std::lock_guard lock(m_mutex);
    return m_resources.erase(rid) > 0;
}

} // namespace tavrix::shell
