#pragma once

#include "BundleExtractor.hpp"
#include "UpdateError.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace tavrix::updater {

// Where and what the installed application is. The bundle is a .tar.gz of the whole
// installation directory, members named relative to it (a leading "./" is fine), e.g.:
//
//   .tavrix-installation      marker: only a directory holding it is ever replaced
//   bin/tavrix                the executable (regular file, executable bit set)
//   share/...                 anything else the application ships
//
// The installation directory is replaced as a whole, never patched.
struct InstallLayout {
    std::filesystem::path directory;
    std::filesystem::path executable = "bin/tavrix";
    std::string marker = ".tavrix-installation";
};

// Finds the installation that holds `running_executable` (at `<dir>/<layout.executable>` with
// the marker beside it). Fails when the executable does not run from an installation, for
// example from a build tree, so updates never replace a directory they do not own.
Result<InstallLayout> locate_installation(const std::filesystem::path& running_executable,
                                          InstallLayout layout = {});

// Replaces the installation with the bundle's contents and returns the path of the new
// executable. The bundle is unpacked into a hidden sibling directory first and checked; only then
// are the two directories exchanged in one rename, so a failure or an interruption at any point
// leaves the current installation as it was. The bundle's signature must have been verified.
Result<std::filesystem::path> install_bundle(std::span<const std::byte> verified_tar_gz,
                                             const InstallLayout& layout,
                                             const ArchiveLimits& limits = {});

} // namespace tavrix::updater
