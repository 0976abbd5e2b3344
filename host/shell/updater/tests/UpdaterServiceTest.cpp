// The update service as the page meets it through the bridge: the record as a resource, progress
// on the channel, the install of a verified bundle only, and the restart target it leaves.
#include "UpdaterService.hpp"

#include "AssetFixture.hpp"
#include "FakePlatform.hpp"
#include "LoopbackServer.hpp"
#include "ProcessService.hpp"
#include "TarWriter.hpp"
#include "TestKeys.hpp"
#include "app/Capabilities.hpp"
#include "app/Configuration.hpp"
#include "plugins/push/PushService.hpp"
#include "plugins/web-auth/WebAuthService.hpp"
#include "shell/ApplicationBuilder.hpp"
#include "shell/gtk/HttpFetchGtk.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace tavrix::updater {
namespace {

using nlohmann::json;
using namespace testing;
namespace fs = std::filesystem;

// One reply from the bridge. Without `settled`, a call that got no reply would look like one that
// was refused; `value` holds the result, or the error when `ok` is false.
struct Answer {
    bool settled = false;
    bool ok = false;
    json value;
};

// Sets up a real installation of 0.1.20 in a temporary directory, an HTTP server for manifest and
// bundle, and an application on a fake platform. publish puts a signed release on the server, call
// sends a command as the page would and waits for the reply, and installed_version reads from disk
// what is in place afterwards.
class UpdaterServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_key = make_key(m_dir.path(), "release");
        m_layout.directory = m_dir.path() / "prefix" / "tavrix";
        fs::create_directories(m_layout.directory);
        // The starting version is unpacked with the updater's own extraction, so the directory has
        // the layout and marker file that an install expects.
        ASSERT_TRUE(extract_bundle(tar_gz(application_members("0.1.20")), m_layout.directory, {}));

        build_app(m_layout.directory / "bin/tavrix");
    }

    // The application with the update and process services for a copy running from
    // `running_executable`.
    void build_app(const fs::path& running_executable) {
        // This also runs a second time within a test that needs another executable path, so the
        // previous application is let go before a new one is built.
        m_app.reset();
        auto platform = std::make_unique<tavrix::test::FakePlatform>();
        // Ownership of the platform moves into the build below; the raw pointer stays behind so
        // that call can drain it.
        m_platform = platform.get();
        shell::ApplicationBuilder builder;
        builder.capability(app::main_capability())
            .manifest(plugins::web_auth_permissions())
            .manifest(plugins::push_permissions());
        auto built = builder.build(app::configuration(), m_assets.table(), std::move(platform));
        ASSERT_TRUE(built) << built.error().message;
        m_app = std::move(*built);

        UpdaterServiceConfig config;
        config.settings.endpoint = m_server.url("/latest.json");
        config.settings.public_key = m_key.setting();
        config.settings.current_version = "0.1.20";
        config.settings.http = shell::gtk::make_http_fetcher();
        config.running_executable = running_executable;
        // Both services get the same target: the updater's and the process service's, which
        // restarts into it. The fixture keeps a reference as well, to read the path or change it.
        m_restart = std::make_shared<RestartTarget>(config.running_executable);
        ASSERT_TRUE(m_app->add_service(make_updater_service(config, m_restart)));
        ASSERT_TRUE(m_app->add_service(make_process_service(m_restart)));
    }

    void publish(const std::string& version, bool tamper = false) {
        const auto bundle = tar_gz(application_members(version));
        std::string bytes(reinterpret_cast<const char*>(bundle.data()), bundle.size());
        const auto file = m_dir.path() / "bundle.tar.gz";
        write_file(file, bytes);
        // The signature is made over the intact bytes. Tampering comes afterwards and flips one
        // bit in the middle, so the served bundle keeps its length but no longer matches the
        // signature.
        const auto signature = sign_file(m_key, file);
        if (tamper) {
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
        }
        m_server.route("/bundle.tar.gz", {.body = bytes, .chunk_size = 256});
        // Publishing again replaces both routes, so the next check and download see the new
        // release. The manifest has no notes and no date, which is why a check reports an empty
        // body and a null date.
        m_server.route(
            "/latest.json",
            {.body = json{{"version", version},
                          {"platforms",
                           {{"linux-x86_64",
                             {{"url", m_server.url("/bundle.tar.gz")}, {"signature", signature}}}}}}
                         .dump()});
    }

    Answer call(const std::string& cmd, const json& args = json::object()) {
        // The callback shares ownership of the answer, so a reply that comes after the wait has
        // ended still writes to a live object.
        auto answer = std::make_shared<Answer>();
        m_app->handle_script_message(
            m_view, m_view.page_url, json{{"cmd", cmd}, {"args", args}}.dump(),
            [answer](std::string envelope) {
                const json reply = json::parse(envelope);
                answer->settled = true;
                answer->ok = reply["ok"];
                answer->value = reply["ok"] ? reply["value"] : reply["error"];
            });
        // Waits for up to 2500 rounds of 2 ms, at least five seconds, and drains the platform on
        // this thread in each round. The sleep is skipped as soon as the reply is there.
        for (int i = 0; i < 2500 && !answer->settled; ++i) {
            m_platform->drain();
            if (!answer->settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        m_platform->drain();
        // An expectation is used because ASSERT cannot return from a function with a value. An
        // unanswered call comes back with `ok` false, so a caller that asserts success stops
        // there.
        EXPECT_TRUE(answer->settled) << cmd;
        return *answer;
    }

    std::string installed_version() const {
        // The file comes from the bundle itself, so it tells which release is on disk, whatever
        // version the service was configured with.
        return read_file(m_layout.directory / "share/VERSION");
    }

    // Members are destroyed in reverse order, so the application goes before the server it fetches
    // from and the directory it is installed in.
    TempDir m_dir;
    TestKey m_key;
    LoopbackServer m_server;
    InstallLayout m_layout;
    tavrix::test::AssetFixture m_assets{std::map<std::string, std::string>{{"index.html", "x"}}};
    tavrix::test::FakePlatform* m_platform = nullptr;
    std::unique_ptr<shell::Application> m_app;
    std::shared_ptr<RestartTarget> m_restart;
    tavrix::test::FakeWebView m_view{"main"};
};

TEST_F(UpdaterServiceTest, ChecksDownloadsAndInstallsThroughTheBridge) {
    publish("0.1.21");
    // The check only offers the update: it returns the record and a resource id, and the later
    // commands name the update by that id.
    const auto check = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(check.ok) << check.value;
    EXPECT_EQ(check.value["version"], "0.1.21");
    EXPECT_EQ(check.value["currentVersion"], "0.1.20");
    EXPECT_TRUE(check.value["date"].is_null());
    EXPECT_EQ(check.value["body"], "");
    EXPECT_EQ(check.value["rawJson"]["version"], "0.1.21");
    ASSERT_TRUE(check.value["rid"].is_number_integer());

    // "__CHANNEL__:9" names the channel for progress; its events arrive in the view as scripts
    // that call callback(9, ...).
    const auto install = call("plugin:updater|download_and_install",
                              {{"rid", check.value["rid"]}, {"onEvent", "__CHANNEL__:9"}});
    ASSERT_TRUE(install.ok) << install.value;
    EXPECT_TRUE(install.value.is_null());
    EXPECT_EQ(installed_version(), "0.1.21");
    // The restart target is the same path as before the install, where the new version's script
    // now stands.
    EXPECT_EQ(m_restart->path(), m_layout.directory / "bin/tavrix");

    // Every progress event reached channel 9, in order, then the end marker.
    ASSERT_GE(m_view.scripts.size(), 4U);
    EXPECT_NE(m_view.scripts.front().find(R"("event":"Started")"), std::string::npos);
    EXPECT_NE(m_view.scripts.front().find(R"("index":0)"), std::string::npos);
    // The end marker is a message of its own after the last event, so "Finished" is the second to
    // last script. The minimum of four leaves room for at least one event between "Started" and
    // "Finished".
    EXPECT_NE(m_view.scripts[m_view.scripts.size() - 2].find(R"("event":"Finished")"),
              std::string::npos);
    EXPECT_NE(m_view.scripts.back().find(R"("end":true)"), std::string::npos);
    for (const auto& script : m_view.scripts) {
        EXPECT_NE(script.find("callback(9,"), std::string::npos) << script;
    }
}

TEST_F(UpdaterServiceTest, ATamperedBundleFailsAndLeavesTheInstallation) {
    publish("0.1.21", /*tamper=*/true);
    // The check still succeeds, because the manifest is intact; the damage shows only once the
    // bundle has been downloaded and compared with its signature.
    const auto check = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(check.ok) << check.value;
    const auto install = call("plugin:updater|download_and_install",
                              {{"rid", check.value["rid"]}, {"onEvent", "__CHANNEL__:3"}});
    ASSERT_FALSE(install.ok);
    EXPECT_EQ(install.value, "The update's signature does not match the downloaded file");
    EXPECT_EQ(installed_version(), "0.1.20");
    // Installing without a verified download is refused too.
    const auto bare = call("plugin:updater|install", {{"rid", check.value["rid"]}});
    ASSERT_FALSE(bare.ok);
    EXPECT_EQ(bare.value, "The update has not been downloaded yet");
    EXPECT_EQ(installed_version(), "0.1.20");
}

TEST_F(UpdaterServiceTest, RefusesUnknownAndClosedUpdates) {
    publish("0.1.21");
    // No check has run yet in this test, so no update is pending under any id; the message repeats
    // the one that was asked for.
    EXPECT_EQ(call("plugin:updater|install", {{"rid", 4242}}).value,
              "There is no pending update 4242");
    const auto check = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(check.ok);
    // Closing goes through the general resource command and not through the updater, yet the
    // updater must no longer know the id afterwards.
    ASSERT_TRUE(call("plugin:resources|close", {{"rid", check.value["rid"]}}).ok);
    const auto after = call("plugin:updater|download_and_install",
                            {{"rid", check.value["rid"]}, {"onEvent", "__CHANNEL__:1"}});
    ASSERT_FALSE(after.ok);
    EXPECT_NE(after.value.get<std::string>().find("no pending update"), std::string::npos);
    // The same version as the running one is no update.
    publish("0.1.20");
    const auto same = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(same.ok);
    // Having no update is a successful answer with a null value, not an error.
    EXPECT_TRUE(same.value.is_null());
}

} // namespace
} // namespace tavrix::updater

namespace tavrix::updater {
namespace {

TEST_F(UpdaterServiceTest, RepeatedChecksOfOneReleaseHoldOneResource) {
    publish("0.1.21");
    const auto first = call("plugin:updater|check", {{"timeout", 15000}});
    const auto second = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(first.ok && second.ok);
    // The second check finds the same release and hands out the existing id, so a page that checks
    // regularly does not pile up resources.
    EXPECT_EQ(first.value["rid"], second.value["rid"]);
    // A newer release replaces the idle offer of the older one, whose resource goes.
    publish("0.1.22");
    const auto newer = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(newer.ok);
    EXPECT_NE(newer.value["rid"], first.value["rid"]);
    // The close fails because the older resource has already been released. Closing the newer one
    // at the end succeeds, which shows that it was still held.
    EXPECT_FALSE(call("plugin:resources|close", {{"rid", first.value["rid"]}}).ok);
    EXPECT_EQ(call("plugin:updater|install", {{"rid", first.value["rid"]}}).value,
              "There is no pending update " + first.value["rid"].dump());
    EXPECT_TRUE(call("plugin:resources|close", {{"rid", newer.value["rid"]}}).ok);
}

TEST_F(UpdaterServiceTest, AFailedInstallReleasesTheVerifiedBundle) {
    publish("0.1.21");
    const auto check = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(check.ok);
    const json rid = check.value["rid"];
    // Download and install run as separate commands here, which leaves a moment between them to
    // change the installation.
    ASSERT_TRUE(call("plugin:updater|download", {{"rid", rid}, {"onEvent", "__CHANNEL__:2"}}).ok);
    // The installation stops being one between download and install: the install fails.
    const auto marker = m_layout.directory / ".tavrix-installation";
    const auto saved = read_file(marker);
    fs::remove(marker);
    const auto failed = call("plugin:updater|install", {{"rid", rid}});
    ASSERT_FALSE(failed.ok);
    // The marker is put back before the next attempt, so the refusal that follows can only be
    // about the missing download and not about the installation.
    write_file(marker, saved);
    // The verified bundle went with the failure; a retry downloads again.
    EXPECT_EQ(call("plugin:updater|install", {{"rid", rid}}).value,
              "The update has not been downloaded yet");
    // The id outlives the failed install: only the downloaded bytes were dropped, so the same
    // update can be fetched and installed without another check.
    const auto retry =
        call("plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:3"}});
    ASSERT_TRUE(retry.ok) << retry.value;
    EXPECT_EQ(installed_version(), "0.1.21");
}

TEST_F(UpdaterServiceTest, ACopyOutsideAnInstallationSaysUpdatesComeFromElsewhere) {
    publish("0.1.21");
    // Only the directory is created, not the executable: a path without an installation around it
    // is enough for this case.
    fs::create_directories(m_dir.path() / "build/bin");
    build_app(m_dir.path() / "build/bin/tavrix");
    const auto check = call("plugin:updater|check", {{"timeout", 15000}});
    ASSERT_TRUE(check.ok) << check.value;
    EXPECT_EQ(check.value["managed"], true);
    EXPECT_EQ(check.value["currentVersion"], "0.1.20");
    // Without a resource id the page has nothing to pass to download or install. The answer is
    // still a success and carries a message to show, although a newer release is published.
    EXPECT_FALSE(check.value.contains("rid"));
    EXPECT_FALSE(check.value["message"].get<std::string>().empty());
}

TEST_F(UpdaterServiceTest, ARestartIntoAMissingExecutableIsReportedAndNothingEnds) {
    // The target is set directly, which stands for an update that left a path with no executable
    // behind it.
    m_restart->set(m_dir.path() / "gone/bin/tavrix");
    const auto restart = call("plugin:process|restart");
    ASSERT_FALSE(restart.ok);
    EXPECT_NE(restart.value.get<std::string>().find("could not be started"), std::string::npos);
    // The application still answers commands after the failed restart, so the attempt did not
    // begin to shut it down.
    EXPECT_TRUE(call("plugin:process|exit", {{"code", 0}}).ok);
}

} // namespace
} // namespace tavrix::updater
