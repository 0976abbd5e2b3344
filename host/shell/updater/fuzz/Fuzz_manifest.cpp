/*
 * Runs the manifest and version parsers on arbitrary text, and prints the version of a manifest
 * that parses.
 */
#include "Manifest.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto m = tavrix::updater::parse_manifest(text, "linux-x86_64")) {
        (void)m->version.to_string();
    }
    (void)tavrix::updater::parse_version(text);
    return 0;
}
