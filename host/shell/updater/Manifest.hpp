#pragma once

#include "UpdateError.hpp"
#include "Version.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::updater {

// Where one build target's bundle is and how it is signed.
struct BundleLocation {
    std::string url;
    std::string signature; // the minisign signature file's text
};

// A release as the update server's manifest describes it.
struct ReleaseManifest {
    Version version;
    std::string version_text; // as written in the manifest
    std::string notes;
    std::optional<std::string> pub_date;
    // The bundle for the target asked for, or the top-level pair; absent when neither exists.
    std::optional<BundleLocation> bundle;
    nlohmann::json raw;
};

// Reads a manifest: `version` (or `name`), optional `notes`, `pub_date`, and the target's entry
// of `platforms` (each with `url` and `signature`) or the top-level `url` and `signature`.
Result<ReleaseManifest> parse_manifest(std::string_view body, std::string_view target);

} // namespace tavrix::updater
