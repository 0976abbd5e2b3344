/*
 * Checks the reading of minisign keys and signatures and the verification of content, against
 * files made by the real minisign tool. The suite creates two key pairs once, in a temporary
 * directory that its tests share. A typical case signs a small payload, parses the signature text
 * and verifies it, then alters one ingredient, such as the content, the key or the trusted
 * comment, and expects a refusal. Identifier formatting needs no keys and is checked from literal
 * bytes outside the fixture.
 */
#include "Minisign.hpp"

#include "TarWriter.hpp"
#include "TestKeys.hpp"

#include <gtest/gtest.h>

namespace tavrix::updater {
namespace {

using namespace testing;

class Minisign : public ::testing::Test {
  protected:
    // Making a key starts an external process, so both pairs are made once for the suite and not
    // for each test. Tests only read them.
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        s_key = new TestKey(make_key(s_dir->path(), "release"));
        s_other = new TestKey(make_key(s_dir->path(), "other"));
    }
    static void TearDownTestSuite() {
        // Released in reverse order of creation; the directory goes last, and its destructor
        // removes the key files that the two keys point to.
        delete s_other;
        delete s_key;
        delete s_dir;
    }

    // Each call overwrites the same payload file. That works because sign_file reads it at once
    // and hands back the signature as text, so earlier signatures do not depend on the file any
    // more.
    static std::filesystem::path file_with(const std::string& content) {
        const auto path = s_dir->path() / "payload.bin";
        write_file(path, content);
        return path;
    }

    static PublicKey key_of(const TestKey& key) {
        auto parsed = decode_public_key_setting(key.setting());
        EXPECT_TRUE(parsed) << parsed.error().message;
        return *parsed;
    }

    static TempDir* s_dir;
    static TestKey* s_key;
    static TestKey* s_other;
};

TempDir* Minisign::s_dir = nullptr;
TestKey* Minisign::s_key = nullptr;
TestKey* Minisign::s_other = nullptr;

TEST_F(Minisign, TheBuildSettingIsBase64OfThePublicKeyFile) {
    const auto setting = s_key->setting();
    // Base64 of the whole file, whose comment line is shorter when the key id has leading zeros
    // (one key in 256 loses a whole Base64 group): the length follows the file, not a constant.
    EXPECT_EQ(setting.size(), 4 * ((read_file(s_key->public_file).size() + 2) / 3));
    // The setting and the file must lead to the same key and identifier, since one is merely the
    // encoded form of the other.
    const auto from_setting = decode_public_key_setting(setting);
    const auto from_file = parse_public_key_file(read_file(s_key->public_file));
    ASSERT_TRUE(from_setting && from_file);
    EXPECT_EQ(from_setting->key, from_file->key);
    EXPECT_EQ(from_setting->key_id, from_file->key_id);
    // The comment line of the file names the same identifier.
    EXPECT_NE(read_file(s_key->public_file).find(key_id_text(from_file->key_id)),
              std::string::npos);
}

// minisign prints the little-endian identifier with printf's %PRIX64: no leading zeros, so one
// key in sixteen has a shorter identifier in its comment line.
TEST(MinisignKeyId, IsShownAsMinisignShowsIt) {
    // The bytes are stored lowest first and shown highest first, so the id ending in 0xE6 prints
    // as "E6...". In the second row the top byte 0x06 loses its zero and prints as "6", while the
    // inner 0x0C keeps its own and gives "0CBA" at the end. An id of zero still prints one digit.
    const struct {
        KeyId id;
        const char* text;
    } cases[] = {
        {{0xBA, 0xDC, 0x28, 0x58, 0x96, 0x3D, 0x46, 0xE6}, "E6463D965828DCBA"},
        {{0xBA, 0x0C, 0x28, 0x58, 0x96, 0x3D, 0x46, 0x06}, "6463D9658280CBA"},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_id_text(c.id), c.text);
    }
}

TEST_F(Minisign, VerifiesBothAlgorithms) {
    const std::string content = "the application bundle\n";
    // Both signature formats pass through the same steps, and a mismatch must give the same
    // message whichever one was used.
    for (const bool legacy : {false, true}) {
        const auto text = sign_file(*s_key, file_with(content), legacy);
        const auto sig = parse_signature(text);
        ASSERT_TRUE(sig) << sig.error().message;
        EXPECT_EQ(sig->algorithm,
                  legacy ? SignatureAlgorithm::Legacy : SignatureAlgorithm::Prehashed);
        EXPECT_TRUE(verify_signature(key_of(*s_key), *sig, bytes_of(content)));
        // The one-line Base64 form of the same signature file reads the same.
        EXPECT_TRUE(parse_signature(base64(text)));
        // A single added byte is enough to break the match, while key and signature stay as they
        // were.
        const auto tampered = bytes_of(content + "!");
        const auto r = verify_signature(key_of(*s_key), *sig, tampered);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "The update's signature does not match the downloaded file");
    }
}

TEST_F(Minisign, RefusesASignatureMadeWithAnotherKey) {
    const std::string content = "bundle";
    // The content is intact and the signature is genuine, only made by the other key. The message
    // can therefore name the key as the cause and not a damaged file.
    const auto sig = parse_signature(sign_file(*s_other, file_with(content)));
    ASSERT_TRUE(sig);
    const auto r = verify_signature(key_of(*s_key), *sig, bytes_of(content));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("signed with another key"), std::string::npos);

    // Same identifier, different key: the signature itself fails.
    auto forged = key_of(*s_other);
    forged.key_id = key_of(*s_key).key_id;
    auto sig_as_release = *sig;
    sig_as_release.key_id = forged.key_id;
    EXPECT_FALSE(verify_signature(key_of(*s_key), sig_as_release, bytes_of(content)));
}

TEST_F(Minisign, TheTrustedCommentIsCovered) {
    const std::string content = "bundle";
    auto text = sign_file(*s_key, file_with(content), false, "timestamp:1\tfile:a");
    const auto at = text.find("file:a");
    // Guards the replacement below: with npos as its position, replace would throw instead of
    // giving a readable failure.
    ASSERT_NE(at, std::string::npos);
    // Only the trusted comment changes, by the same number of characters. The signature over the
    // content still holds, so the refusal has to come from the global signature, which covers the
    // comment.
    text.replace(at, 6, "file:b");
    const auto sig = parse_signature(text);
    ASSERT_TRUE(sig);
    const auto r = verify_signature(key_of(*s_key), *sig, bytes_of(content));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("trusted comment"), std::string::npos);
}

TEST_F(Minisign, RefusesMalformedKeysAndSignatures) {
    const auto good = sign_file(*s_key, file_with("x"));
    const auto lines_at = good.find('\n');
    // For the third entry, rfind starts just before the final newline and so finds the one that
    // ends the line before; cutting there drops the last line.
    for (const std::string& bad : {
             std::string(""),
             std::string("untrusted comment: x\n"),
             good.substr(0, good.rfind('\n', good.size() - 2)), // no global signature
             good.substr(0, lines_at + 1) + "AAAA\n" + good.substr(good.find("trusted comment")),
             std::string("not base64 at all!"),
         }) {
        EXPECT_FALSE(parse_signature(bad)) << bad;
    }
    EXPECT_FALSE(decode_public_key_setting(""));
    EXPECT_FALSE(decode_public_key_setting("%%%"));
    // This is valid Base64 with a comment line in place, but "AAAA" decodes to three bytes, far
    // too few for a key.
    EXPECT_FALSE(decode_public_key_setting(base64("untrusted comment: x\nAAAA\n")));
    // A blank setting counts as no key at all and has its own message, distinct from that of a
    // damaged key.
    EXPECT_EQ(decode_public_key_setting("  ").error().message,
              "No update signature key is configured in this build");
}

} // namespace
} // namespace tavrix::updater
