/*
 * Runs the update flow over real HTTP against a loopback server: an Updater that takes itself for
 * 0.1.20 checks a manifest, downloads the signed bundle and, in one test, installs it over an
 * unpacked tree. The signing keys are made once and shared by the tests, while the server and the
 * installed tree are new for each. Routes have to be set before a check, and the Update that the
 * check returns is what the download works from. Failures are told apart by their messages, and
 * the installed version file shows whether anything was replaced.
 */
#include "Updater.hpp"

#include "LoopbackServer.hpp"
#include "TarWriter.hpp"
#include "TestKeys.hpp"
#include "shell/gtk/HttpFetchGtk.hpp"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace tavrix::updater {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr const char* manifest_path = "/downloads/desk/updater/latest.json";

class UpdaterFlow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        s_key = new TestKey(make_key(s_dir->path(), "release"));
        s_other = new TestKey(make_key(s_dir->path(), "other"));
    }
    // The keys go before the directory they were made in, the reverse of the order of creation.
    static void TearDownTestSuite() {
        delete s_other;
        delete s_key;
        delete s_dir;
    }

    // Unpacks release 0.1.20 as the starting installation. A failed assertion here keeps the test
    // body from running, so no test works on a half-made tree.
    void SetUp() override {
        m_layout.directory = m_root.path() / "tavrix";
        fs::create_directories(m_layout.directory);
        ASSERT_TRUE(extract_bundle(tar_gz(application_members("0.1.20")), m_layout.directory, {}));
    }

    // Every call builds a fresh Updater that reports 0.1.20, even after a newer bundle has been
    // installed in the same test.
    Updater updater(const std::string& key_setting) const {
        return Updater(UpdaterSettings{.endpoint = m_server.url(manifest_path),
                                       .public_key = key_setting,
                                       .current_version = "0.1.20",
                                       .target = "linux-x86_64",
                                       .http = shell::gtk::make_http_fetcher()});
    }

    // Publishes a release: the bundle and its signature by `signer`, and the manifest.
    void publish(const std::string& version, const TestKey& signer, Response bundle_response = {},
                 bool tamper = false) {
        const auto bundle = tar_gz(application_members(version));
        std::string bytes(reinterpret_cast<const char*>(bundle.data()), bundle.size());
        const auto file = s_dir->path() / ("bundle-" + version + ".tar.gz");
        write_file(file, bytes);
        const auto signature = sign_file(signer, file);
        // The change comes after signing, so the signature belongs to the intact file. Flipping
        // one bit in the middle keeps the length the same, which leaves the signature check to
        // notice it.
        if (tamper) {
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
        }
        // Only the body is replaced; the status, chunk size, delay and length setting given by the
        // caller stay in force.
        bundle_response.body = bytes;
        m_server.route("/bundle.tar.gz", bundle_response);
        const nlohmann::json manifest = {
            {"version", version},
            {"notes", "Notes of " + version},
            {"pub_date", "2025-03-01T10:00:00Z"},
            {"platforms",
             {{"linux-x86_64",
               {{"url", m_server.url("/bundle.tar.gz")}, {"signature", signature}}}}},
        };
        m_server.route(manifest_path, {.body = manifest.dump()});
    }

    // The result has two layers: an error if the check failed, and an empty value if it worked but
    // found nothing newer. Either one is recorded as a test failure and yields a default Update,
    // because a fatal assertion cannot be used in a function that returns a value.
    Update checked(const std::string& key_setting) const {
        auto update = updater(key_setting).check(milliseconds(15000));
        EXPECT_TRUE(update && *update) << (update ? "no update" : update.error().message);
        return update && *update ? **update : Update{};
    }

    std::string installed_version() const {
        return read_file(m_layout.directory / "share/VERSION");
    }

    static TempDir* s_dir;
    static TestKey* s_key;
    static TestKey* s_other;
    LoopbackServer m_server;
    TempDir m_root;
    InstallLayout m_layout;
};

TempDir* UpdaterFlow::s_dir = nullptr;
TestKey* UpdaterFlow::s_key = nullptr;
TestKey* UpdaterFlow::s_other = nullptr;

TEST_F(UpdaterFlow, ANewerReleaseIsOffered) {
    publish("0.1.21", *s_key);
    const auto update = checked(s_key->setting());
    EXPECT_EQ(update.current_version, "0.1.20");
    EXPECT_EQ(update.version, "0.1.21");
    EXPECT_EQ(update.date, "2025-03-01T10:00:00Z");
    EXPECT_EQ(update.body, "Notes of 0.1.21");
    EXPECT_EQ(update.raw_json["platforms"]["linux-x86_64"]["url"], m_server.url("/bundle.tar.gz"));
}

TEST_F(UpdaterFlow, TheSameOrAnOlderReleaseIsNotOffered) {
    for (const char* version : {"0.1.20", "0.1.19", "0.1.20-rc.1", "0.0.99"}) {
        // The manifest has no platforms at all. That is an error for a newer version, so success
        // here shows that versions are compared before a bundle is looked up.
        m_server.route(manifest_path, {.body = std::string(R"({"version": ")") + version + "\"}"});
        const auto update = updater(s_key->setting()).check(milliseconds(15000));
        ASSERT_TRUE(update) << version << ": " << update.error().message;
        EXPECT_FALSE(*update) << version;
    }
}

TEST_F(UpdaterFlow, CheckFailuresSayWhatWentWrong) {
    struct Case {
        const char* what;
        Response response;
        const char* message;
    };
    // The oversized body is 2,097,152 bytes, twice the limit of 1,048,576. It is sent with and
    // without a declared length, so the limit must also hold when only the received bytes can
    // reveal the size. The redirect names its own path and would never end by itself.
    const Case cases[] = {
        {"malformed", {.body = "{\"version\": "}, "not valid JSON"},
        {"empty", {.body = ""}, "empty manifest"},
        {"not found", {.status = 404, .body = "nope"}, "answered 404"},
        {"server error", {.status = 500, .body = ""}, "answered 500"},
        {"huge", {.body = std::string(2 * 1024 * 1024, ' ')}, "larger than 1 MiB"},
        {"huge without length",
         {.body = std::string(2 * 1024 * 1024, ' '), .send_length = false, .chunk_size = 65536},
         "larger than 1 MiB"},
        {"redirect loop",
         {.status = 302, .headers = {{"Location", manifest_path}}},
         "redirected too many times"},
        {"newer without a bundle",
         {.body = R"({"version": "0.2.0"})"},
         "no bundle for linux-x86_64"},
    };
    for (const auto& c : cases) {
        m_server.route(manifest_path, c.response);
        const auto update = updater(s_key->setting()).check(milliseconds(15000));
        ASSERT_FALSE(update) << c.what;
        EXPECT_NE(update.error().message.find(c.message), std::string::npos)
            << c.what << ": " << update.error().message;
    }
    // Each hop of the redirect loop is one more request for this same path, so following it
    // without a limit would exceed the bound.
    EXPECT_LE(m_server.requests(manifest_path), 30U); // the loop was cut short
}

TEST_F(UpdaterFlow, AnUnreachableServerIsAFailure) {
    const Updater unreachable(UpdaterSettings{
        .endpoint = "http://127.0.0.1:" + std::to_string(closed_port()) + manifest_path,
        .public_key = s_key->setting(),
        .current_version = "0.1.20",
        .http = shell::gtk::make_http_fetcher()});
    const auto update = unreachable.check(milliseconds(15000));
    ASSERT_FALSE(update);
    EXPECT_NE(update.error().message.find("Could not reach the update server"), std::string::npos)
        << update.error().message;
}

TEST_F(UpdaterFlow, DownloadsReportProgressThenInstall) {
    // The second round installs over the result of the first, so it needs a version of its own:
    // with 0.1.21 again, the version file would match even if the second install had done nothing.
    for (const bool with_length : {true, false}) {
        publish(with_length ? "0.1.21" : "0.1.22", *s_key,
                {.send_length = with_length, .chunk_size = 100});
        const auto update = checked(s_key->setting());
        std::vector<nlohmann::json> events;
        const auto u = updater(s_key->setting());
        const auto bundle = u.download(
            update, [&](const DownloadEvent& e) { events.push_back(download_event_json(e)); });
        ASSERT_TRUE(bundle) << bundle.error().message;

        ASSERT_GE(events.size(), 3U);
        EXPECT_EQ(events.front()["event"], "Started");
        // Without a declared length the key is left out of the event altogether.
        EXPECT_EQ(events.front()["data"].contains("contentLength"), with_length);
        EXPECT_EQ(events.back(),
                  nlohmann::json({{"event", "Finished"}, {"data", nlohmann::json::object()}}));
        std::uint64_t total = 0;
        // Skips the first and last events, so with five events it visits 1, 2 and 3. Chunk lengths
        // are increments, not running totals, and their sum must equal the size of the bundle.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i]["event"], "Progress");
            total += events[i]["data"]["chunkLength"].get<std::uint64_t>();
        }
        EXPECT_EQ(total, bundle->bytes().size());
        if (with_length) {
            EXPECT_EQ(events.front()["data"]["contentLength"], total);
        }

        const auto exe = u.install(*bundle, m_layout);
        ASSERT_TRUE(exe) << exe.error().message;
        EXPECT_EQ(installed_version(), update.version);
    }
}

TEST_F(UpdaterFlow, ABundleThatDoesNotVerifyIsNeverInstalled) {
    struct Case {
        const char* what;
        bool other_signer;
        bool tamper;
        const char* message;
    };
    const Case cases[] = {
        {"tampered", false, true, "does not match the downloaded file"},
        {"signed with another key", true, false, "signed with another key"},
    };
    for (const auto& c : cases) {
        publish("0.1.21", c.other_signer ? *s_other : *s_key, {}, c.tamper);
        // The check still offers the release in both cases; a bad signature comes to light only in
        // the download.
        const auto update = checked(s_key->setting());
        const auto bundle = updater(s_key->setting()).download(update, {});
        ASSERT_FALSE(bundle) << c.what;
        EXPECT_NE(bundle.error().message.find(c.message), std::string::npos)
            << c.what << ": " << bundle.error().message;
        // Nothing was passed to install, so this shows that a refused download leaves the
        // installed tree alone.
        EXPECT_EQ(installed_version(), "0.1.20");
    }
}

TEST_F(UpdaterFlow, DownloadFailuresAreReported) {
    publish("0.1.21", *s_key);
    const auto update = checked(s_key->setting());

    const auto no_key = updater("").download(update, {});
    ASSERT_FALSE(no_key);
    EXPECT_EQ(no_key.error().message, "No update signature key is configured in this build");
    // The check fetched only the manifest, so a count of zero proves that the download gave up
    // before asking for the bundle.
    EXPECT_EQ(m_server.requests("/bundle.tar.gz"), 0U);

    // The Update obtained earlier stays in use; only the answer behind its URL changes.
    m_server.route("/bundle.tar.gz", {.status = 404});
    const auto missing = updater(s_key->setting()).download(update, {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("answered 404"), std::string::npos);

    // Takes a copy of the settings, which outlives the temporary Updater they came from and can be
    // changed freely.
    auto capped_settings = updater(s_key->setting()).settings();
    capped_settings.max_bundle_bytes = 64;
    // Puts the bundle back in place of the 404, so that the size cap is what stops this download.
    publish("0.1.21", *s_key);
    const auto capped = Updater(capped_settings).download(update, {});
    ASSERT_FALSE(capped);
    EXPECT_NE(capped.error().message.find("larger than"), std::string::npos);
    EXPECT_EQ(installed_version(), "0.1.20");
}

TEST_F(UpdaterFlow, QuittingDuringADownloadStopsItAndLeavesNothingBehind) {
    // Slow pieces (about a second in all): the transfer is still running when the quit flag is
    // raised.
    publish("0.1.21", *s_key, {.chunk_size = 16, .chunk_delay = milliseconds(40)});
    const auto update = checked(s_key->setting());
    // Lists everything below the test's root, including what lies beside the installation.
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    const auto listing = [this] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_root.path())) {
            names.push_back(entry.path());
        }
        std::ranges::sort(names);
        return names;
    };
    const auto before = listing();

    std::atomic<bool> quitting{false};
    auto settings = updater(s_key->setting()).settings();
    // The settings hold only a pointer, so the flag must live until the download has returned.
    settings.cancelled = &quitting;
    std::uint64_t received = 0;
    std::uint64_t length = 0;
    const auto bundle = Updater(settings).download(update, [&](const DownloadEvent& event) {
        received += event.chunk_length;
        // Events without a content length keep the value already seen, so it survives until the
        // comparison below.
        length = event.content_length.value_or(length);
        if (event.kind == DownloadEvent::Kind::Progress) {
            quitting = true;
        }
    });
    ASSERT_FALSE(bundle);
    EXPECT_EQ(bundle.error().message, "The download of the update was abandoned");
    // The comparison is strict and unsigned: it also fails if no length was ever reported, since
    // nothing is less than zero.
    EXPECT_LT(received, length) << "the download ran on after the quit";
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(installed_version(), "0.1.20");
}

} // namespace
} // namespace tavrix::updater
