/*
 * Checks how microphone and camera requests are decided from the page's origin and the stored
 * answer, and how that answer outlives the object that took it. Each fixture test works on its own
 * store path in the temporary directory, and a second MediaPermission on the same path plays the
 * part of the next run.
 */
#include "shell/MediaPermission.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using tavrix::shell::MediaAnswer;
using tavrix::shell::MediaDecision;
using tavrix::shell::MediaPermission;
using tavrix::shell::origin_of;

constexpr const char* app = "tavrix://localhost";

class MediaPermissionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run in parallel out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() /
                ("tavrix-media-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left. The directory is not
        // created again, so remember() has to work without it.
        std::filesystem::remove_all(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    [[nodiscard]] std::filesystem::path store() const {
        return m_dir / "data" / "media-permission";
    }

    std::filesystem::path m_dir;
};

TEST(MediaOriginTest, OriginOfUrls) {
    // Scheme and host are compared in lower case, a port stays, and anything before an @ is
    // dropped, so the host is what follows it. Without a scheme or a host the origin is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"tavrix://localhost/acme/tickets/1", "tavrix://localhost"},
        {"TAVRIX://LocalHost?x", "tavrix://localhost"},
        {"https://example.com:8443/a#b", "https://example.com:8443"},
        {"tavrix://evil@localhost/", "tavrix://localhost"},
        {"tavrix://localhost@evil.example/", "tavrix://evil.example"},
        {"about:blank", ""},
        {"data:text/html,hi", ""},
        {"://localhost/", ""},
        {"tavrix:///path", ""},
        {"", ""},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(origin_of(url), origin) << url;
    }
}

TEST_F(MediaPermissionTest, AsksOnceForTheOwnOriginAndRefusesOthers) {
    MediaPermission permission(app, store());
    EXPECT_EQ(permission.decide("tavrix://localhost/acme/tickets/1", false), MediaDecision::Ask);
    EXPECT_EQ(permission.decide("https://localhost/acme", false), MediaDecision::Deny);
    // The whole origin has to match: a host that merely begins with the application's, or the same
    // host with a port, is another origin.
    EXPECT_EQ(permission.decide("tavrix://localhost.evil/", false), MediaDecision::Deny);
    EXPECT_EQ(permission.decide("tavrix://localhost:81/", false), MediaDecision::Deny);
    EXPECT_EQ(permission.decide("about:blank", false), MediaDecision::Deny);
    // The camera is never asked for.
    EXPECT_EQ(permission.decide("tavrix://localhost/", true), MediaDecision::Deny);
}

TEST_F(MediaPermissionTest, RemembersEachAnswerAcrossRuns) {
    // Both rounds use one store, so the second also shows that Denied replaces the Granted already
    // on disk.
    for (const auto answer : {MediaAnswer::Granted, MediaAnswer::Denied}) {
        {
            MediaPermission first(app, store());
            first.remember(answer);
            EXPECT_EQ(first.remembered(), answer);
        }
        // The first object is gone by now, so the answer can only come from the store.
        MediaPermission next(app, store());
        EXPECT_EQ(next.remembered(), answer);
        const auto expected =
            answer == MediaAnswer::Granted ? MediaDecision::Allow : MediaDecision::Deny;
        EXPECT_EQ(next.decide("tavrix://localhost/", false), expected);
        // A granted answer is the application's alone.
        EXPECT_EQ(next.decide("https://example.com/", false), MediaDecision::Deny);
    }
    EXPECT_FALSE(std::filesystem::exists(store().string() + ".tmp"));
}

TEST_F(MediaPermissionTest, AnUnreadableStoreAsksAgain) {
    std::filesystem::create_directories(store().parent_path());
    std::ofstream(store()) << "yes please\n";
    MediaPermission permission(app, store());
    EXPECT_FALSE(permission.remembered().has_value());
    EXPECT_EQ(permission.decide("tavrix://localhost/", false), MediaDecision::Ask);
}

TEST_F(MediaPermissionTest, AFailedWriteKeepsTheAnswerForThisRun) {
    std::filesystem::create_directories(m_dir);
    // A plain file named "data" blocks the creation of the store's parent directory, whatever
    // rights the user running the test has.
    std::ofstream(m_dir / "data") << "a file where the directory should be";
    MediaPermission permission(app, store());
    permission.remember(MediaAnswer::Granted);
    EXPECT_EQ(permission.decide("tavrix://localhost/", false), MediaDecision::Allow);
    // A fresh object finds no answer, so the Allow above came from memory.
    EXPECT_FALSE(MediaPermission(app, store()).remembered().has_value());
}

} // namespace
