#pragma once

#include "UpdateError.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tavrix::updater {

struct ArchiveLimits {
    std::uint64_t max_unpacked_bytes = 1024ULL * 1024 * 1024;
    std::size_t max_entries = 100000;
    // Set by the owner when unpacking must stop (the application is quitting); checked before
    // every member.
    const std::atomic<bool>* cancelled = nullptr;
};

// The failure of an unpack or install stopped through `ArchiveLimits::cancelled`.
inline constexpr const char* install_cancelled_message =
    "The update was not installed because the application is quitting";

// Unpacks a .tar.gz into the existing, empty directory `into`. Nothing is written outside it:
// members are created by walking from `into` without following any link, names with ".." or
// a leading "/" are refused, and every link must resolve inside `into`. Permission bits are
// kept except set-id bits and group/other write.
Result<void> extract_bundle(std::span<const std::byte> tar_gz, const std::filesystem::path& into,
                            const ArchiveLimits& limits);

} // namespace tavrix::updater
