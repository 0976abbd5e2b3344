/*
 * Checks version parsing and ordering with tables of strings: pairs that must compare in a given
 * order, spellings that must compare equal, and texts that must be refused. Strings are parsed
 * first, and only parsed versions are compared.
 */
#include "Version.hpp"

#include <gtest/gtest.h>

namespace tavrix::updater {
namespace {

struct Order {
    const char* lower;
    const char* higher;
};

TEST(Version, PrecedenceFollowsSemanticVersioning) {
    // Numeric parts compare by value, so 0.1.9 comes before 0.1.10 although its text sorts later.
    // The last pair has 20 and 21 digits, too large for 64 bits, and must still be ordered by
    // value.
    const Order cases[] = {
        {"0.1.20", "0.1.21"},
        {"0.1.20", "0.2.0"},
        {"0.9.9", "1.0.0"},
        {"0.1.9", "0.1.10"},
        {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},
        {"1.0.0-9", "1.0.0-a"},
        {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
    };
    for (const auto& c : cases) {
        const auto lo = parse_version(c.lower);
        const auto hi = parse_version(c.higher);
        ASSERT_TRUE(lo && hi) << c.lower << " / " << c.higher;
        // Both directions are tested, so a comparison that always answers "less" cannot pass.
        EXPECT_TRUE(compare_versions(*lo, *hi) < 0) << c.lower << " < " << c.higher;
        EXPECT_TRUE(compare_versions(*hi, *lo) > 0) << c.higher << " > " << c.lower;
    }
}

TEST(Version, BuildMetadataAndPrefixDoNotChangePrecedence) {
    EXPECT_TRUE(compare_versions(*parse_version("0.1.20+build.7"), *parse_version("0.1.20")) == 0);
    EXPECT_TRUE(compare_versions(*parse_version("v0.1.20"), *parse_version("0.1.20")) == 0);
    EXPECT_EQ(parse_version("1.2.3-rc.1+b.5")->to_string(), "1.2.3-rc.1+b.5");
}

TEST(Version, RejectsWhatIsNotAVersion) {
    for (const char* text :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
          "1.2.3-a..b", " 1.2.3", "1.2.3 ", "-1.2.3", "99999999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
    }
}

} // namespace
} // namespace tavrix::updater
