#pragma once

#include "UpdateError.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::updater {

using KeyId = std::array<std::uint8_t, 8>;

// An Ed25519 public key in the minisign format.
struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
    Legacy,    // "Ed": Ed25519 over the file itself
    Prehashed, // "ED": Ed25519 over the file's BLAKE2b-512 digest
};

// A minisign signature file: the signature of the file, and the global signature that binds the
// trusted comment to it.
struct MinisignSignature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public-key file: an "untrusted comment:" line, then the Base64 key line.
Result<PublicKey> parse_public_key_file(std::string_view text);

// Reads the key as the build carries it: the Base64 of a public-key file. A bare key line is
// accepted too.
Result<PublicKey> decode_public_key_setting(std::string_view base64);

// Reads a signature file's text, or the Base64 of that text.
Result<MinisignSignature> parse_signature(std::string_view text);

// Checks that `message` was signed by `key`, including the global signature over the trusted
// comment. Fails with a sentence saying what did not match.
Result<void> verify_signature(const PublicKey& key, const MinisignSignature& signature,
                              std::span<const std::byte> message);

// The key identifier as minisign prints it (upper-case hex, at most 16 digits, no leading zeros).
std::string key_id_text(const KeyId& id);

} // namespace tavrix::updater
