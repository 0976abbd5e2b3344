/*
 * Builds an in-memory asset table for tests. The constructor compresses each content with brotli
 * and appends it to one blob, recording offset, compressed size and original size per entry, and
 * table() hands out a table over that storage.
 */
#pragma once

#include "shell/assets/AssetTable.hpp"

#include <brotli/encode.h>
#include <map>
#include <string>
#include <vector>

namespace tavrix::test {

// An asset table built in memory from (path, content) pairs, compressed like the real one.
class AssetFixture {
  public:
    explicit AssetFixture(const std::map<std::string, std::string>& files) {
        for (const auto& [path, content] : files) {
            std::size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
            std::string out(size, '\0');
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                  reinterpret_cast<const uint8_t*>(content.data()), &size,
                                  reinterpret_cast<uint8_t*>(out.data()));
            // On return size holds the compressed length, so the spare capacity is cut off before
            // the bytes join the blob.
            out.resize(size);
            m_paths.push_back(path);
            m_entries.push_back({{}, m_blob.size(), out.size(), content.size()});
            m_blob += out;
        }
        // Paths are assigned once m_paths has stopped growing, because push_back can move the
        // strings and invalidate views of them.
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_entries[i].path = m_paths[i];
        }
    }

    // The table gets a bare pointer into m_blob, so keep the fixture alive while the table is in
    // use.
    [[nodiscard]] shell::AssetTable table() const {
        return {m_entries, reinterpret_cast<const unsigned char*>(m_blob.data()), m_blob.size()};
    }

  private:
    std::vector<std::string> m_paths;
    std::vector<shell::AssetEntry> m_entries;
    std::string m_blob;
};

} // namespace tavrix::test
