/*
 * Feeds the same bytes to the key and signature parsers, then to verification as the signed data.
 */
#include "Minisign.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix::updater;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto key = decode_public_key_setting(text);
    (void)parse_public_key_file(text);
    if (const auto sig = parse_signature(text)) {
        // Borrowing the signature's key id makes both ids match when no key was decoded.
        const PublicKey fixed{.key_id = sig->key_id, .key = {}};
        (void)verify_signature(key ? *key : fixed, *sig, std::as_bytes(std::span(data, size)));
    }
    return 0;
}
