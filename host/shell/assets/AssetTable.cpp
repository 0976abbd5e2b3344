/*
 * Looks up embedded files by binary search, which relies on the entries being sorted by path, and
 * bounds-checks their bytes.
 */
#include "shell/assets/AssetTable.hpp"

#include <algorithm>

namespace tavrix::shell {

const AssetEntry* AssetTable::find(std::string_view path) const {
    const auto it = std::ranges::lower_bound(m_entries, path, {}, &AssetEntry::path);
    if (it == m_entries.end() || it->path != path) {
        return nullptr;
    }
    return &*it;
}

std::span<const unsigned char> AssetTable::compressed(const AssetEntry& entry) const {
    // Subtracting avoids overflow in offset + size: with a 100-byte blob, offset 90 and size 20,
    // 20 > 10 gives an empty span.
    if (m_blob == nullptr || entry.offset > m_blob_size ||
        entry.compressed_size > m_blob_size - entry.offset) {
        return {};
    }
    return {m_blob + entry.offset, entry.compressed_size};
}

} // namespace tavrix::shell
