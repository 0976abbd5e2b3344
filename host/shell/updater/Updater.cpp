/*
 * Takes an update from manifest to installed files in three steps that feed one another: check
 * yields an Update, download turns it into a VerifiedBundle, and install accepts only that type.
 * The methods are const and keep nothing between calls, so the caller holds each result. They
 * share the settings, including the cancellation flag, which is passed on to every transfer and to
 * the installation. Each step stops at its first failure and returns the error's message.
 */
#include "Updater.hpp"

#include "Minisign.hpp"

namespace tavrix::updater {

nlohmann::json download_event_json(const DownloadEvent& event) {
    switch (event.kind) {
    case DownloadEvent::Kind::Started: {
        // Starts as an explicit object because a default json value is null; with an unknown
        // length the page still receives "data": {}.
        nlohmann::json data = nlohmann::json::object();
        if (event.content_length) {
            data["contentLength"] = *event.content_length;
        }
        return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::Progress:
        return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::Finished:
        break;
    }
    return {{"event", "Finished"}, {"data", nlohmann::json::object()}};
}

Updater::Updater(UpdaterSettings settings) : m_settings(std::move(settings)) {}

Result<std::optional<Update>> Updater::check(std::chrono::milliseconds timeout) const {
    const auto running = parse_version(m_settings.current_version);
    if (!running) {
        return fail("The running version \"" + m_settings.current_version +
                    "\" is not a semantic version");
    }
    if (m_settings.endpoint.empty()) {
        return fail("No update server is configured in this build");
    }
    if (!m_settings.http) {
        return fail("This build has no way to reach the update server");
    }
    // The cast drops fractions of a second, and the added second keeps stall_after above the
    // timeout: 1500 ms gives 2 s, 15000 ms gives 16 s.
    HttpLimits limits{
        .timeout = timeout,
        .connect_timeout = timeout,
        .stall_after =
            std::chrono::duration_cast<std::chrono::seconds>(timeout) + std::chrono::seconds(1),
        .max_redirects = m_settings.max_redirects,
        .max_bytes = m_settings.max_manifest_bytes,
        .cancelled = m_settings.cancelled,
    };
    auto body = m_settings.http->get({.url = m_settings.endpoint, .headers = {}}, limits,
                                     "the update manifest");
    if (!body) {
        return std::unexpected(body.error());
    }
    auto manifest = parse_manifest(*body, m_settings.target);
    if (!manifest) {
        return std::unexpected(manifest.error());
    }
    ReleaseManifest& offered = *manifest;
    // An equal or older version is no update, so a manifest that falls behind cannot cause a
    // downgrade. This comes before the bundle check, so a missing bundle for this target is an
    // error only when the release is newer.
    if (compare_versions(offered.version, *running) <= 0) {
        return std::nullopt;
    }
    if (!offered.bundle) {
        return fail("The update manifest offers " + offered.version_text + " but no bundle for " +
                    m_settings.target);
    }
    return Update{
        .current_version = m_settings.current_version,
        .version = offered.version_text,
        .date = offered.pub_date,
        .body = offered.notes,
        .raw_json = std::move(offered.raw),
        .bundle = std::move(*offered.bundle),
    };
}

Result<VerifiedBundle>
Updater::download(const Update& update,
                  const std::function<void(const DownloadEvent&)>& on_event) const {
    // Key and signature are read first: without both nothing is worth downloading.
    const auto key = decode_public_key_setting(m_settings.public_key);
    if (!key) {
        return std::unexpected(key.error());
    }
    const auto signature = parse_signature(update.bundle.signature);
    if (!signature) {
        return std::unexpected(signature.error());
    }
    if (!m_settings.http) {
        return fail("This build has no way to reach the update server");
    }
    std::vector<std::byte> bytes;
    HttpStream stream{
        .on_start =
            [&](std::optional<std::uint64_t> length) {
                // The announced length only serves to avoid reallocations. One above the limit is
                // not reserved for, and a wrong one does no harm to the result, as the buffer
                // grows with the chunks that arrive.
                if (length && *length <= m_settings.max_bundle_bytes) {
                    bytes.reserve(*length);
                }
                if (on_event) {
                    on_event({.kind = DownloadEvent::Kind::Started,
                              .content_length = length,
                              .chunk_length = 0});
                }
            },
        .on_chunk =
            [&](std::span<const std::byte> chunk) {
                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                if (on_event) {
                    DownloadEvent event{.kind = DownloadEvent::Kind::Progress,
                                        .content_length = std::nullopt,
                                        .chunk_length = chunk.size()};
                    on_event(event);
                }
            },
    };
    // Unlike check, this sets no time limits and leaves those fields at the defaults of
    // HttpLimits; the size limit and the cancellation flag still apply.
    HttpLimits limits;
    limits.max_redirects = m_settings.max_redirects;
    limits.max_bytes = m_settings.max_bundle_bytes;
    limits.cancelled = m_settings.cancelled;
    if (auto r = m_settings.http->get_stream({.url = update.bundle.url, .headers = {}}, limits,
                                             stream, "the update");
        !r) {
        return std::unexpected(r.error());
    }
    // Finished reports the end of the transfer, not success: the signature is checked afterwards
    // and can still fail. A failed transfer returns above without sending it.
    if (on_event) {
        on_event({.kind = DownloadEvent::Kind::Finished,
                  .content_length = std::nullopt,
                  .chunk_length = 0});
    }
    // The signature covers the complete file, which is why the chunks are gathered in memory
    // first. On failure the bytes are dropped with this call and no VerifiedBundle is made.
    if (auto r = verify_signature(*key, *signature, bytes); !r) {
        return std::unexpected(r.error());
    }
    return VerifiedBundle(std::move(bytes));
}

Result<std::filesystem::path> Updater::install(const VerifiedBundle& bundle,
                                               const InstallLayout& layout) const {
    // Works on a copy, since the method is const and the configured archive limits do not carry
    // the updater's cancellation flag themselves.
    auto limits = m_settings.archive;
    limits.cancelled = m_settings.cancelled;
    return install_bundle(bundle.bytes(), layout, limits);
}

} // namespace tavrix::updater
