#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::updater {

// A semantic version. Build metadata is kept for display but takes no part in precedence.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;
    std::string build;

    std::string to_string() const;
};

// Reads "1.2.3", "1.2.3-rc.1+build.5"; a leading "v" is tolerated because release tools add it.
std::optional<Version> parse_version(std::string_view text);

// Precedence as semantic versioning defines it: numbers first, then pre-release identifiers
// (a release ranks above its pre-releases), build metadata ignored.
std::strong_ordering compare_versions(const Version& a, const Version& b);

} // namespace tavrix::updater
