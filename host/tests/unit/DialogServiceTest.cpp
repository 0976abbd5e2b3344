// The save dialog command: the page's bytes land at the path the user picked and nowhere else,
// and bad names, contents and filters are refused before any dialog opens.
#include "AssetFixture.hpp"
#include "FakePlatform.hpp"
#include "app/Capabilities.hpp"
#include "app/Configuration.hpp"
#include "plugins/push/PushService.hpp"
#include "plugins/web-auth/WebAuthService.hpp"
#include "shell/ApplicationBuilder.hpp"
#include "shell/services/ShellServices.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The outcome of one save call; value is the picked path, null after a cancel, or the error text.
struct Answer {
    bool settled = false;
    bool ok = false;
    json value;
};

// Gives each test an application with the dialog service and an empty folder of its own. The fake
// platform plays the user: save_answer is the path picked, and save_requests records the dialogs
// shown.
class DialogServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto platform = std::make_unique<tavrix::test::FakePlatform>();
        m_platform = platform.get();
        tavrix::shell::ApplicationBuilder builder;
        // The window's real permission set, which names the plugins' manifests too.
        builder.service(tavrix::shell::make_dialog_service())
            .capability(tavrix::app::main_capability())
            .manifest(tavrix::plugins::web_auth_permissions())
            .manifest(tavrix::plugins::push_permissions());
        auto built =
            builder.build(tavrix::app::configuration(), m_assets.table(), std::move(platform));
        ASSERT_TRUE(built.has_value()) << built.error().message;
        m_app = std::move(*built);
        // Process id and test name keep tests that run at the same time apart. The name of a
        // parameterized test contains a slash, as in "IsRefusedBeforeAnyDialogOpens/0", so more
        // than one level may have to be created.
        m_dir = fs::temp_directory_path() /
                ("dialog-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Sends one save command and drains the main loop once, without waiting. The shared answer is
    // returned rather than a copy, so a test that holds the dialog open can watch it settle later.
    std::shared_ptr<Answer> send(const json& args, tavrix::test::FakeWebView* view = nullptr) {
        auto answer = std::make_shared<Answer>();
        auto& target = view != nullptr ? *view : m_view;
        m_app->handle_script_message(
            target, target.page_url, json{{"cmd", "plugin:dialog|save"}, {"args", args}}.dump(),
            [answer](const std::string& envelope) {
                const json reply = json::parse(envelope);
                answer->settled = true;
                answer->ok = reply["ok"];
                answer->value = reply["ok"] ? reply["value"] : reply["error"];
            });
        m_platform->drain();
        return answer;
    }

    // Lists the direct entries of the test folder; a default directory_iterator marks the end. The
    // order is unspecified, so compare it only with lists of at most one file.
    [[nodiscard]] std::vector<fs::path> files() const {
        return {fs::directory_iterator(m_dir), fs::directory_iterator()};
    }

    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    tavrix::test::AssetFixture m_assets{std::map<std::string, std::string>{{"index.html", "x"}}};
    tavrix::test::FakePlatform* m_platform = nullptr;
    std::unique_ptr<tavrix::shell::Application> m_app;
    tavrix::test::FakeWebView m_view{"main"};
    fs::path m_dir;
};

// "PK\x03\x04" and three more bytes, covering every padding length.
const std::string zip_head{"PK\x03\x04\x00\xff\x7f", 7};
// Seven bytes are two groups of three and one byte over, which gives 12 characters ending in "==".
const char* zip_head_base64 = "UEsDBAD/fw==";

TEST_F(DialogServiceTest, WritesTheBytesToThePickedPathOnlyAndAnswersIt) {
    // The picked name differs from the suggested one, so a service that wrote to the suggestion
    // would be noticed. It also contains a space.
    const fs::path picked = m_dir / "chosen name.xlsx";
    m_platform->save_answer = picked.string();
    const auto answer =
        send({{"defaultPath", "ticket-report-all-northwind-2026-12-31.xlsx"},
              {"contents", zip_head_base64},
              {"filters", json::array({{{"name", "Excel workbook"}, {"extensions", {"xlsx"}}}})}});
    ASSERT_TRUE(answer->settled);
    EXPECT_TRUE(answer->ok) << answer->value;
    EXPECT_EQ(answer->value, picked.string());
    // The folder must hold the picked file and nothing beside it, such as a temporary file.
    EXPECT_EQ(files(), std::vector<fs::path>{picked});
    EXPECT_EQ(read(picked), zip_head);
    ASSERT_EQ(m_platform->save_requests.size(), 1U);
    const auto& shown = m_platform->save_requests[0];
    EXPECT_EQ(shown.suggested_name, "ticket-report-all-northwind-2026-12-31.xlsx");
    ASSERT_EQ(shown.filters.size(), 1U);
    EXPECT_EQ(shown.filters[0].name, "Excel workbook");
    EXPECT_EQ(shown.filters[0].extensions, std::vector<std::string>{"xlsx"});
}

// Lengths 0, 1, 2 and 3 need no text, two padding signs, one and none. The same file is written
// again in each round.
TEST_F(DialogServiceTest, DecodesEveryPaddingLength) {
    for (const auto& [encoded, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"UA==", "P"}, {"UEs=", "PK"}, {"UEsD", "PK\x03"}}) {
        const fs::path picked = m_dir / "out.bin";
        m_platform->save_answer = picked.string();
        const auto answer = send({{"contents", encoded}});
        EXPECT_TRUE(answer->ok) << encoded << ": " << answer->value;
        EXPECT_EQ(read(picked), bytes) << encoded;
    }
}

TEST_F(DialogServiceTest, CancellingAnswersNullAndWritesNothing) {
    // An empty optional stands for the user closing the dialog. That is a successful call with a
    // null value, not an error.
    m_platform->save_answer.reset();
    const auto answer = send({{"defaultPath", "report.xlsx"}, {"contents", zip_head_base64}});
    EXPECT_TRUE(answer->ok);
    EXPECT_TRUE(answer->value.is_null());
    EXPECT_TRUE(files().empty());
}

TEST_F(DialogServiceTest, AFailedWriteIsReported) {
    // The parent folder does not exist, so the file cannot be created.
    m_platform->save_answer = (m_dir / "missing-folder" / "report.xlsx").string();
    const auto answer = send({{"contents", zip_head_base64}});
    EXPECT_FALSE(answer->ok);
    // Only the fixed part of the message is searched for.
    EXPECT_NE(answer->value.get<std::string>().find("cannot write"), std::string::npos)
        << answer->value;
}

// Arguments as JSON text, and the complete error they must produce.
struct BadArgs {
    const char* args;
    const char* text;
};

void PrintTo(const BadArgs& b, std::ostream* os) {
    *os << b.args;
}

// The parameter is mixed in because DialogServiceTest already derives from ::testing::Test.
class DialogRefusalTest : public DialogServiceTest,
                          public ::testing::WithParamInterface<BadArgs> {};

TEST_P(DialogRefusalTest, IsRefusedBeforeAnyDialogOpens) {
    // An answer is prepared although no dialog is expected. If one were opened after all, a file
    // would appear and the checks at the end would fail.
    m_platform->save_answer = (m_dir / "x").string();
    const auto answer = send(json::parse(GetParam().args));
    ASSERT_TRUE(answer->settled);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, GetParam().text);
    EXPECT_TRUE(m_platform->save_requests.empty());
    EXPECT_TRUE(files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogRefusalTest,
    ::testing::Values(
        BadArgs{R"({"defaultPath":"../../.bashrc","contents":""})",
                "the suggested name must be a file name without a folder"},
        BadArgs{R"({"defaultPath":"/etc/passwd","contents":""})",
                "the suggested name must be a file name without a folder"},
        BadArgs{R"({"defaultPath":"..","contents":""})",
                "the suggested name must be a file name without a folder"},
        BadArgs{R"({"defaultPath":"a\nb.xlsx","contents":""})",
                "the suggested name must be a file name without a folder"},
        BadArgs{R"({"contents":"UEs*"})",
                "invalid args `contents` for command `save`: expected base64 text"},
        BadArgs{R"({"contents":"UE=s"})",
                "invalid args `contents` for command `save`: expected base64 text"},
        BadArgs{R"({"contents":"UEsDB"})",
                "invalid args `contents` for command `save`: expected base64 text"},
        BadArgs{
            R"({"contents":"","filters":[{"name":"x","extensions":["*/../sh"]}]})",
            "invalid args `filters` for command `save`: expected a list of { name, extensions }"},
        BadArgs{
            R"({"contents":"","filters":"xlsx"})",
            "invalid args `filters` for command `save`: expected a list of { name, extensions }"},
        BadArgs{R"({"defaultPath":"a.xlsx"})",
                "invalid args `contents` for command `save`: missing field `contents`"}));

TEST_F(DialogServiceTest, OnlyOneDialogAtATime) {
    // The platform now keeps the callback in pending_save instead of answering, so the first call
    // stays open.
    m_platform->hold_save_dialog = true;
    const auto first = send({{"contents", zip_head_base64}});
    EXPECT_FALSE(first->settled);
    const auto second = send({{"contents", zip_head_base64}});
    ASSERT_TRUE(second->settled);
    EXPECT_EQ(second->value, "a save dialog is already open");
    // Calling the kept callback with an empty optional cancels the first dialog; its answer
    // arrives once the loop is drained.
    m_platform->pending_save(std::optional<std::string>{});
    m_platform->drain();
    EXPECT_TRUE(first->settled);
    EXPECT_TRUE(first->value.is_null());
    m_platform->hold_save_dialog = false;
    // The finished dialog must have released the service, or this call would be refused like the
    // second.
    EXPECT_TRUE(send({{"contents", zip_head_base64}})->ok);
}

// The label is checked before the service runs, so no dialog was requested.
TEST_F(DialogServiceTest, OtherWindowsMayNotSave) {
    tavrix::test::FakeWebView other{"settings"};
    const auto answer = send({{"contents", zip_head_base64}}, &other);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "plugin:dialog|save not allowed on window \"settings\"");
    EXPECT_TRUE(m_platform->save_requests.empty());
}

} // namespace
