/*
 * Checks that the content type is chosen by the extension of a path, with application/octet-stream
 * for whatever is not known.
 */
#include "shell/assets/ContentType.hpp"

#include <gtest/gtest.h>

namespace {

using tavrix::shell::content_type_for;

TEST(ContentTypeTest, ByExtension) {
    EXPECT_EQ(content_type_for("index.html"), "text/html");
    EXPECT_EQ(content_type_for("_app/immutable/nodes/17.DQrCHZ5f.js"), "text/javascript");
    // Letter case in the extension does not matter.
    EXPECT_EQ(content_type_for("a.CSS"), "text/css");
    EXPECT_EQ(content_type_for("tavrix.png"), "image/png");
    EXPECT_EQ(content_type_for("font.woff2"), "font/woff2");
    EXPECT_EQ(content_type_for("logo.svg"), "image/svg+xml");
    EXPECT_EQ(content_type_for("data.json"), "application/json");
    EXPECT_EQ(content_type_for("x.wasm"), "application/wasm");
}

TEST(ContentTypeTest, UnknownOrMissingExtension) {
    EXPECT_EQ(content_type_for("README"), "application/octet-stream");
    // The dot belongs to the folder, so the file has no extension; only the part after the last
    // slash counts.
    EXPECT_EQ(content_type_for("dir.d/file"), "application/octet-stream");
    EXPECT_EQ(content_type_for("x.unknown"), "application/octet-stream");
    EXPECT_EQ(content_type_for(""), "application/octet-stream");
}

} // namespace
