/*
 * Checks how parse_manifest turns the JSON text of an update manifest into a version, notes, a
 * date and the bundle for one target, or into an error with a message. Each case feeds literal
 * text, so neither network nor files are involved. The accepted manifests show which field wins
 * when several could apply; the refused ones sit in a table of bodies and expected messages.
 */
#include "Manifest.hpp"

#include <gtest/gtest.h>

namespace tavrix::updater {
namespace {

constexpr const char* target = "linux-x86_64";

TEST(Manifest, ReadsTheEntryOfThisTarget) {
    const auto m = parse_manifest(R"({
        "version": "0.1.21", "notes": "Faster lists", "pub_date": "2025-03-01T10:00:00Z",
        "platforms": {
            "darwin-x86_64": {"url": "https://x/mac.tar.gz", "signature": "mac"},
            "linux-x86_64": {"url": "https://x/linux.tar.gz", "signature": "linux"}
        },
        "url": "https://x/top.tar.gz", "signature": "top"})",
                                  target);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->version_text, "0.1.21");
    EXPECT_EQ(m->notes, "Faster lists");
    EXPECT_EQ(m->pub_date, "2025-03-01T10:00:00Z");
    ASSERT_TRUE(m->bundle);
    // The manifest also has a top-level address and signature, so this shows that the entry of the
    // target takes precedence over them.
    EXPECT_EQ(m->bundle->url, "https://x/linux.tar.gz");
    EXPECT_EQ(m->bundle->signature, "linux");
    // The raw document is kept whole, including the entries of other platforms.
    EXPECT_EQ(m->raw["platforms"]["darwin-x86_64"]["signature"], "mac");
}

TEST(Manifest, FallsBackToNameAndTopLevelBundle) {
    // "platforms" is present but has no entry for the target, which leads to the top-level pair.
    // The version comes from "name" and its text keeps the leading "v".
    const auto m = parse_manifest(
        R"({"name": "v0.2.0", "url": "https://x/b.tar.gz", "signature": "s",
            "platforms": {"darwin-x86_64": {"url": "https://x/mac", "signature": "m"}}})",
        target);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->version_text, "v0.2.0");
    EXPECT_EQ(m->notes, "");
    EXPECT_FALSE(m->pub_date);
    ASSERT_TRUE(m->bundle);
    EXPECT_EQ(m->bundle->url, "https://x/b.tar.gz");
}

TEST(Manifest, ABundleIsOptionalUntilItIsNeeded) {
    const auto m = parse_manifest(R"({"version": "0.1.0"})", target);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_FALSE(m->bundle);
}

TEST(Manifest, RefusesBrokenManifests) {
    struct Case {
        const char* body;
        const char* message;
    };
    // The last two rows hold half a bundle, an address without a signature and the reverse. That
    // is an error, while a manifest with neither is accepted, as the case above shows.
    const Case cases[] = {
        {"", "empty manifest"},
        {"  \n", "empty manifest"},
        {"{not json", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"notes": "x"})", "names no version"},
        {R"({"version": 21})", "\"version\" is not a string"},
        {R"({"version": "latest"})", "not a semantic version"},
        {R"({"version": "1.0.0", "notes": 5})", "\"notes\" is not a string"},
        {R"({"version": "1.0.0", "platforms": []})", "\"platforms\" is not an object"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": "u"}})", "is not an object"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "u"}}})", "no signature"},
        {R"({"version": "1.0.0", "signature": "s"})", "no download address"},
    };
    for (const auto& c : cases) {
        const auto m = parse_manifest(c.body, target);
        ASSERT_FALSE(m) << c.body;
        // Messages are matched by a fragment, so the wording around it can change without touching
        // the table.
        EXPECT_NE(m.error().message.find(c.message), std::string::npos)
            << c.body << " -> " << m.error().message;
    }
}

} // namespace
} // namespace tavrix::updater
