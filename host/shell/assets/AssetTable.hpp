#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tavrix::shell {

// One embedded file: its path relative to the interface root (no leading "/") and where its
// brotli-compressed bytes lie in the blob.
struct AssetEntry {
    std::string_view path;
    std::size_t offset;
    std::size_t compressed_size;
    std::size_t size;
};

// The read-only table of embedded files, sorted by path.
class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(std::span<const AssetEntry> entries, const unsigned char* blob,
               std::size_t blob_size)
        : m_entries(entries), m_blob(blob), m_blob_size(blob_size) {}

    [[nodiscard]] const AssetEntry* find(std::string_view path) const;
    // The compressed bytes of an entry, or an empty span when the entry does not lie inside the
    // blob (a corrupt table must never make us read past it).
    [[nodiscard]] std::span<const unsigned char> compressed(const AssetEntry& entry) const;
    [[nodiscard]] std::span<const AssetEntry> entries() const { return m_entries; }

  private:
    std::span<const AssetEntry> m_entries;
    const unsigned char* m_blob = nullptr;
    std::size_t m_blob_size = 0;
};

} // namespace tavrix::shell
