/*
 * Turns the update server's JSON into a release description for one build target, or into the
 * first error met. Members are read through one helper that tells absent from wrongly typed, and a
 * download address is accepted only together with its signature. The target's own entry is looked
 * up first, and the top-level pair serves when that yields nothing. A release without any bundle
 * is still a successful result.
 */
#include "Manifest.hpp"

namespace tavrix::updater {
namespace {

using nlohmann::json;

// A present member must have the stated type; a wrong type is a broken manifest rather than an
// absent value, so the release is not half-read.
Result<std::optional<std::string>> optional_string(const json& object, const char* key) {
    // An explicit null counts as absent. The outer Result carries a type error and the inner
    // optional carries absence, so callers have to test both.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        return fail(std::string("The update manifest's \"") + key + "\" is not a string");
    }
    return it->get<std::string>();
}

Result<std::optional<BundleLocation>> location_in(const json& object, const std::string& where) {
    auto url = optional_string(object, "url");
    if (!url) {
        return std::unexpected(url.error());
    }
    auto signature = optional_string(object, "signature");
    if (!signature) {
        return std::unexpected(signature.error());
    }
    // Named, so the checks below are seen to guard the accesses.
    std::optional<std::string>& url_text = *url;
    std::optional<std::string>& signature_text = *signature;
    // Only when both members are absent is there no location. One without the other is an error,
    // and so is an empty string: it counts as present here and is refused below.
    if (!url_text && !signature_text) {
        return std::nullopt;
    }
    if (!url_text || url_text->empty()) {
        return fail("The update manifest gives no download address for " + where);
    }
    if (!signature_text || signature_text->empty()) {
        return fail("The update manifest gives no signature for " + where);
    }
    return BundleLocation{std::move(*url_text), std::move(*signature_text)};
}

} // namespace

Result<ReleaseManifest> parse_manifest(std::string_view body, std::string_view target) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return fail("The update server sent an empty manifest");
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which has to be
    // tested before any other use.
    json raw = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (raw.is_discarded()) {
        return fail("The update manifest is not valid JSON");
    }
    if (!raw.is_object()) {
        return fail("The update manifest is not a JSON object");
    }

    ReleaseManifest manifest;
    auto version = optional_string(raw, "version");
    if (!version) {
        return std::unexpected(version.error());
    }
    // "name" is consulted only when "version" is absent or null; a "version" of the wrong type has
    // already failed above.
    if (!*version) {
        version = optional_string(raw, "name");
        if (!version) {
            return std::unexpected(version.error());
        }
    }
    const std::optional<std::string>& version_text = *version;
    if (!version_text) {
        return fail("The update manifest names no version");
    }
    const auto parsed = parse_version(*version_text);
    if (!parsed) {
        return fail("The update manifest's version \"" + *version_text +
                    "\" is not a semantic version");
    }
    manifest.version = *parsed;
    manifest.version_text = *version_text;

    auto notes = optional_string(raw, "notes");
    if (!notes) {
        return std::unexpected(notes.error());
    }
    manifest.notes = notes->value_or("");
    auto pub_date = optional_string(raw, "pub_date");
    if (!pub_date) {
        return std::unexpected(pub_date.error());
    }
    manifest.pub_date = std::move(*pub_date);

    if (const auto platforms = raw.find("platforms");
        platforms != raw.end() && !platforms->is_null()) {
        if (!platforms->is_object()) {
            return fail("The update manifest's \"platforms\" is not an object");
        }
        // A target missing from the list is no error, but an entry that is present must be an
        // object; unlike "platforms" itself, it may not be null.
        if (const auto entry = platforms->find(std::string(target)); entry != platforms->end()) {
            if (!entry->is_object()) {
                return fail("The update manifest's entry for " + std::string(target) +
                            " is not an object");
            }
            auto location = location_in(*entry, std::string(target));
            if (!location) {
                return std::unexpected(location.error());
            }
            manifest.bundle = std::move(*location);
        }
    }
    // Reached without a bundle when the target is not listed or its entry has neither member. A
    // half-filled entry has already failed, so it is never replaced by the top-level pair.
    if (!manifest.bundle) {
        auto location = location_in(raw, std::string(target));
        if (!location) {
            return std::unexpected(location.error());
        }
        manifest.bundle = std::move(*location);
    }
    // Moved last, because the lookups above still read from it.
    manifest.raw = std::move(raw);
    return manifest;
}

} // namespace tavrix::updater
