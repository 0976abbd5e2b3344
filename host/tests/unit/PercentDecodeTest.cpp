/*
 * Checks that decoding yields valid UTF-8 even from broken input.
 */
#include "shell/assets/PercentDecode.hpp"

#include <gtest/gtest.h>

namespace {

using tavrix::shell::percent_decode;

TEST(PercentDecodeTest, DecodesEscapes) {
    EXPECT_EQ(percent_decode("a%20b"), "a b");
    EXPECT_EQ(percent_decode("%2F%2f"), "//");
    EXPECT_EQ(percent_decode("%C3%A9t%C3%A9"), "\xC3\xA9t\xC3\xA9");
}

TEST(PercentDecodeTest, KeepsInvalidEscapesAndReplacesInvalidUtf8) {
    EXPECT_EQ(percent_decode("%"), "%");
    EXPECT_EQ(percent_decode("%4"), "%4");
    EXPECT_EQ(percent_decode("%zz"), "%zz");
    EXPECT_EQ(percent_decode("100%"), "100%");
    EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
    // C3 needs a continuation byte and 28 is none, so only C3 is replaced and "(" survives.
    EXPECT_EQ(percent_decode("%C3%28"), "\xEF\xBF\xBD(");
    // These bytes encode a surrogate, invalid in UTF-8; each is replaced separately.
    EXPECT_EQ(percent_decode("%ED%A0%80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

} // namespace
