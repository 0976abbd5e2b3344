#pragma once

#include "BundleExtractor.hpp"
#include "HttpFetch.hpp"
#include "Installer.hpp"
#include "Manifest.hpp"
#include "Target.hpp"
#include "UpdateError.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrix::updater {

struct UpdaterSettings {
    std::string endpoint;        // the release manifest's address
    std::string public_key;      // Base64 of a minisign public-key file
    std::string current_version; // the running version
    std::string target = std::string(current_target());
    std::uint64_t max_manifest_bytes = 1024ULL * 1024;
    std::uint64_t max_bundle_bytes = 512ULL * 1024 * 1024;
    long max_redirects = 5;
    ArchiveLimits archive;
    // Set by the owner when transfers must stop (the application is quitting).
    const std::atomic<bool>* cancelled = nullptr;
    // The platform's HTTP client (the GTK backend's on Linux).
    std::shared_ptr<HttpFetcher> http;
};

// A newer release than the running one.
struct Update {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::string body;
    nlohmann::json raw_json;
    BundleLocation bundle;
};

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length; // Started
    std::uint64_t chunk_length = 0;              // Progress
};

// The wire form: {"event": "Started", "data": {"contentLength": n}},
// {"event": "Progress", "data": {"chunkLength": n}}, {"event": "Finished", "data": {}}.
nlohmann::json download_event_json(const DownloadEvent& event);

// Bytes whose signature has been checked against the configured key. Only the updater makes
// them, so nothing unchecked can reach the installer through this type.
class VerifiedBundle {
  public:
    std::span<const std::byte> bytes() const { return m_bytes; }

  private:
    friend class Updater;
    explicit VerifiedBundle(std::vector<std::byte> bytes) : m_bytes(std::move(bytes)) {}
    std::vector<std::byte> m_bytes;
};

class Updater {
  public:
    explicit Updater(UpdaterSettings settings);

    const UpdaterSettings& settings() const { return m_settings; }

    // Fetches the manifest. Answers the release when it is newer than the running version,
    // nothing when it is not; an unreachable server, a non-success answer, an empty or unreadable
    // manifest or a newer release without a bundle for this target is a failure.
    Result<std::optional<Update>> check(std::chrono::milliseconds timeout) const;

    // Downloads the bundle, reporting progress, and verifies its signature.
    Result<VerifiedBundle>
    download(const Update& update, const std::function<void(const DownloadEvent&)>& on_event) const;

    // Replaces the installation with a verified bundle; answers the new executable's path.
    Result<std::filesystem::path> install(const VerifiedBundle& bundle,
                                          const InstallLayout& layout) const;

  private:
    UpdaterSettings m_settings;
};

} // namespace tavrix::updater
