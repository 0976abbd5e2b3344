/*
 * Reads minisign keys and signatures and checks a message against them with libsodium. Keys and
 * signatures arrive as text, are split into lines and Base64-decoded, and are copied into
 * fixed-size fields after their lengths and algorithm bytes have been checked. Verification then
 * works on those parsed values: it compares key identifiers, checks the signature over the
 * message, and finally checks the second signature that covers the trusted comment. The trusted
 * comment is therefore unproven until verification has succeeded.
 */
#include "Minisign.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <ranges>
#include <sodium.h>
#include <vector>

namespace tavrix::updater {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
// Unlike the prefix above, this one includes the space, because what follows it is kept exactly as
// the signed comment text.
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Two algorithm bytes, eight bytes of key identifier and the 32-byte Ed25519 key, 42 in total. The
// offsets 2 and 10 used when copying follow from this layout.
constexpr std::size_t public_key_size = 2 + 8 + 32;
// The same header followed by a 64-byte Ed25519 signature, 74 bytes in total.
constexpr std::size_t signature_size = 2 + 8 + 64;

// The static local makes the initialisation run once, even with several threads. sodium_init
// returns 1 when the library was already initialised, so only a negative value is a failure.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (!sodium_ready()) {
        return std::nullopt;
    }
    // Four characters carry three bytes, and the extra three make up for the division rounding
    // down. The 56 characters of a 42-byte key get a buffer of 45.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Whitespace is skipped wherever it occurs. Because an end pointer is passed, libsodium does
    // not itself report unparsed trailing characters, so the comparison with the end of the text
    // is what refuses them.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// Splits into lines, dropping a trailing "\r" from each and the empty tail after a final newline.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Blank lines are kept, so they count where a caller demands an exact number of lines. The
        // views stay valid only as long as the text they were cut from.
        lines.push_back(line);
        if (nl == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nl + 1);
    }
    return lines;
}

Result<PublicKey> public_key_from_bytes(const std::vector<std::uint8_t>& bytes) {
    // The size is compared first, which keeps the two index accesses and the fixed-length copies
    // below within bounds.
    if (bytes.size() != public_key_size || bytes[0] != 'E' || bytes[1] != 'd') {
        return fail("The update signature key is not a minisign public key");
    }
    PublicKey key;
    std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

} // namespace

std::string key_id_text(const KeyId& id) {
    // minisign shows the identifier as a little-endian 64-bit number in upper-case hex without
    // leading zeros, so that is how our messages name it too.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The last byte is written first: an identifier of 01 02 followed by six zero bytes becomes
    // "0000000000000201" and is shown as "201".
    for (const auto byte : std::views::reverse(id)) {
        out += digits[byte >> 4U];
        out += digits[byte & 0xFU];
    }
    const auto first = out.find_first_not_of('0');
    // An identifier of zeros only would otherwise come out as an empty string.
    return first == std::string::npos ? std::string("0") : out.substr(first);
}

Result<PublicKey> parse_public_key_file(std::string_view text) {
    const auto lines = lines_of(text);
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
        return fail("The update signature key is not a minisign public-key file");
    }
    const auto bytes = base64_decode(lines[1]);
    if (!bytes) {
        return fail("The update signature key is not valid Base64");
    }
    return public_key_from_bytes(*bytes);
}

Result<PublicKey> decode_public_key_setting(std::string_view base64) {
    if (base64.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return fail("No update signature key is configured in this build");
    }
    const auto bytes = base64_decode(base64);
    if (!bytes) {
        return fail("The update signature key is not valid Base64");
    }
    // The setting may encode either the bare 42-byte key or the text of a whole public-key file.
    // Size and algorithm bytes tell them apart; anything else is parsed as a file, which reports
    // the error if it is not one.
    if (bytes->size() == public_key_size && (*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
        return public_key_from_bytes(*bytes);
    }
    return parse_public_key_file(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Result<MinisignSignature> parse_signature(std::string_view text) {
    auto lines = lines_of(text);
    // Declared outside the branch because lines may end up holding views into it, and they are
    // read until the end of the function.
    std::string decoded;
    if (lines.empty() || !lines[0].starts_with(untrusted_prefix)) {
        // Manifests may carry the signature file Base64-encoded so that it fits on one line.
        const auto bytes = base64_decode(text);
        if (!bytes) {
            return fail("The update signature is not a minisign signature");
        }
        decoded.assign(bytes->begin(), bytes->end());
        lines = lines_of(decoded);
        if (lines.empty() || !lines[0].starts_with(untrusted_prefix)) {
            return fail("The update signature is not a minisign signature");
        }
    }
    // The four lines are the untrusted comment, the signature, the trusted comment and the global
    // signature.
    if (lines.size() != 4 || !lines[2].starts_with(trusted_prefix)) {
        return fail("The update signature has no trusted comment");
    }
    const auto sig = base64_decode(lines[1]);
    if (!sig || sig->size() != signature_size) {
        return fail("The update signature is not a minisign signature");
    }
    MinisignSignature out;
    // The case of the second letter matters: "Ed" signs the message itself, "ED" signs its hash.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
        out.algorithm = SignatureAlgorithm::Legacy;
    } else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
        out.algorithm = SignatureAlgorithm::Prehashed;
    } else {
        return fail("The update signature uses an unknown algorithm");
    }
    std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
    std::copy_n(sig->begin() + 10, 64, out.signature.begin());
    out.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    const auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) {
        return fail("The update signature's global signature is malformed");
    }
    std::copy_n(global->begin(), 64, out.global_signature.begin());
    return out;
}

Result<void> verify_signature(const PublicKey& key, const MinisignSignature& signature,
                              std::span<const std::byte> message) {
    if (!sodium_ready()) {
        return fail("The signature library could not be initialised");
    }
    // Comparing identifiers gives a clearer message when the key is simply a different one. It
    // proves nothing about the message; that rests on the signature checks below.
    if (signature.key_id != key.key_id) {
        return fail("The update was signed with another key (key " + key_id_text(signature.key_id) +
                    ", expected " + key_id_text(key.key_id) + ")");
    }
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    int verified = -1;
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        // The prehashed form signs the 64-byte unkeyed BLAKE2b digest, so the digest takes the
        // message's place in the check. Its length must stay at the maximum, or valid signatures
        // would no longer match.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data, message.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(),
                                               digest.size(), key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature.signature.data(), data, message.size(),
                                               key.key.data());
    }
    if (verified != 0) {
        return fail("The update's signature does not match the downloaded file");
    }
    // The global signature covers the 64 signature bytes followed by the comment text, without its
    // prefix; a 20-byte comment makes 84 bytes. This ties the comment to this very signature, so a
    // comment taken from another release does not pass.
    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
        return fail("The update signature's trusted comment has been altered");
    }
    return {};
}

} // namespace tavrix::updater
