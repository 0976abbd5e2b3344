#pragma once

#include <filesystem>
#include <system_error>

namespace tavrix::updater {

// The file this process was started from, read before any update replaces it.
inline std::filesystem::path running_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace tavrix::updater
