#pragma once

#include "UpdateError.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tavrix::updater {

enum class TarEntryType { File, Directory, Symlink };

// One member of a tar archive, with its name as written (not yet checked).
struct TarEntry {
    std::string path;
    TarEntryType type = TarEntryType::File;
    std::uint32_t mode = 0;
    std::string link_target;
    std::span<const std::byte> content;
};

// Inflates gzip data (several members in a row are read as one stream). Output beyond
// `max_bytes` is refused, so a small bundle cannot expand without bound.
Result<std::vector<std::byte>> gunzip(std::span<const std::byte> data, std::uint64_t max_bytes);

// Reads a ustar / pax / GNU tar archive and hands each file, directory and symbolic link to
// `on_entry`, in archive order. Hard links, devices and FIFOs are refused: an application
// bundle needs none of them.
Result<void> read_tar(std::span<const std::byte> archive,
                      const std::function<Result<void>(const TarEntry&)>& on_entry);

} // namespace tavrix::updater
