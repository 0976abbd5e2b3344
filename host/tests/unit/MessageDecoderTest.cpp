/*
 * Checks the parsers that stand between page messages and the host's services: the command
 * decoder, the glob matcher and the channel handle parser. The refused inputs matter as much as
 * the accepted ones, since each differs from a valid form in a small way.
 */
#include "shell/bridge/MessageDecoder.hpp"

#include "shell/bridge/GlobMatch.hpp"
#include "shell/bridge/Param.hpp"

#include <gtest/gtest.h>

namespace {

using tavrix::shell::decode_message;

TEST(MessageDecoderTest, DecodesCommandAndArguments) {
    const auto decoded = decode_message(R"({"cmd":"plugin:deep-link|get_current","args":{"a":1}})");
    ASSERT_TRUE(decoded.invocation.has_value()) << decoded.error;
    EXPECT_EQ(decoded.invocation->service, "deep-link");
    EXPECT_EQ(decoded.invocation->command, "get_current");
    EXPECT_EQ(decoded.invocation->args["a"], 1);
    // Missing arguments become an object, so a handler can look up keys without checking first.
    // Arguments that are present but not an object are refused below.
    const auto no_args = decode_message(R"({"cmd":"plugin:app|registerListener"})");
    ASSERT_TRUE(no_args.invocation.has_value());
    EXPECT_TRUE(no_args.invocation->args.is_object());
}

// Names follow different rules: a hyphen is fine in a service, as in "deep-link", but not in a
// command, as in "ver-sion".
TEST(MessageDecoderTest, RefusesEveryOtherShape) {
    for (const char* text :
         {"", "null", "[]", "{", R"({"cmd":1})", R"({"args":{}})", R"({"cmd":"app|version"})",
          R"({"cmd":"plugin:|version"})", R"({"cmd":"plugin:app|"})", R"({"cmd":"plugin:app"})",
          R"({"cmd":"plugin:a b|c"})", R"({"cmd":"plugin:app|ver-sion"})",
          R"({"cmd":"plugin:app|version","args":[1]})",
          R"({"cmd":"plugin:app|version","args":"x"})", R"({"cmd":"plugin:app|a|b"})"}) {
        const auto decoded = decode_message(text);
        EXPECT_FALSE(decoded.invocation.has_value()) << text;
        EXPECT_FALSE(decoded.error.empty()) << text;
    }
}

TEST(GlobMatchTest, MatchesTheOpenerScope) {
    using tavrix::shell::glob_match;
    EXPECT_TRUE(glob_match("https://*", "https://example.com/x"));
    // A star also matches nothing at all.
    EXPECT_TRUE(glob_match("mailto:*", "mailto:"));
    EXPECT_FALSE(glob_match("https://*", "http://example.com"));
    EXPECT_FALSE(glob_match("http://*", "ftp://x"));
    // The pattern has to cover the whole text, so even one leading space fails.
    EXPECT_FALSE(glob_match("http://*", " http://x"));
    EXPECT_TRUE(glob_match("a*b*c", "aXXbYYc"));
    EXPECT_FALSE(glob_match("a*b*c", "aXXbYY"));
    EXPECT_TRUE(glob_match("main", "main"));
    EXPECT_FALSE(glob_match("main", "main2"));
}

TEST(ChannelIdTest, ParsesOnlyChannelHandles) {
    using tavrix::shell::channel_id_of;
    EXPECT_EQ(channel_id_of("__CHANNEL__:42"), 42U);
    EXPECT_FALSE(channel_id_of("__CHANNEL__:").has_value());
    EXPECT_FALSE(channel_id_of("__CHANNEL__:4x").has_value());
    EXPECT_FALSE(channel_id_of("__CHANNEL__:-1").has_value());
    // The digits are valid, but 99999999999 is above 4294967295, the largest 32-bit unsigned
    // value.
    EXPECT_FALSE(channel_id_of("__CHANNEL__:99999999999").has_value());
    EXPECT_FALSE(channel_id_of(42).has_value());
}

} // namespace
