/*
 * Feeds arbitrary bytes to the gzip and tar readers and passes the entries they report to the path
 * and link checks. Outcomes are dropped, so an input counts as a finding only when it crashes or
 * trips a sanitizer.
 */
#include "BundlePath.hpp"
#include "TarReader.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix::updater;
    const auto input = std::as_bytes(std::span(data, size));
    auto check = [](const TarEntry& entry) -> Result<void> {
        const auto parts = member_components(entry.path);
        if (parts && entry.type == TarEntryType::Symlink) {
            (void)check_link_target(*parts, entry.link_target);
        }
        return {};
    };
    // Input is tried both as a compressed bundle and as a bare archive.
    if (const auto tar = gunzip(input, 16U * 1024 * 1024)) {
        (void)read_tar(*tar, check);
    }
    (void)read_tar(input, check);
    return 0;
}
