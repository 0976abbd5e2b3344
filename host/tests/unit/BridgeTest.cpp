// The bridge as the page meets it: permission check, argument errors, refusal texts and the
// host's own services, on the real application object with a display-free platform.
#include "AssetFixture.hpp"
#include "FakePlatform.hpp"
#include "app/Capabilities.hpp"
#include "app/Configuration.hpp"
#include "plugins/push/PushService.hpp"
#include "plugins/web-auth/WebAuthService.hpp"
#include "shell/ApplicationBuilder.hpp"
#include "shell/services/ShellServices.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace {

using nlohmann::json;
using tavrix::test::FakePlatform;
using tavrix::test::FakeWebView;

// What the page would see of one call. While settled is false the other fields mean nothing;
// afterwards value holds the result if ok is true and the error if it is false.
struct Answer {
    bool settled = false;
    bool ok = false;
    json value;
};

// Builds a whole application for each test and sends it messages in the JSON form the page uses.
// Tests look at the answers, at the scripts run in m_view and at the addresses recorded by the
// platform.
class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto platform = std::make_unique<FakePlatform>();
        // The raw pointer is taken before the unique_ptr is moved into build(), so that tests can
        // still drain the main loop and read what was recorded.
        m_platform = platform.get();
        tavrix::shell::ApplicationBuilder builder;
        // The app, event and path services that tests call are not added here, so they come with
        // the application itself. The manifests describe the plugins' permissions, which the
        // capability of the window refers to.
        builder.service(tavrix::shell::make_opener_service())
            .service(tavrix::plugins::make_web_auth_service())
            .service(tavrix::shell::make_deep_link_service())
            .service(tavrix::plugins::make_push_service())
            .service(tavrix::shell::make_notification_service())
            .service(tavrix::shell::make_dialog_service())
            .capability(tavrix::app::main_capability())
            .manifest(tavrix::plugins::web_auth_permissions())
            .manifest(tavrix::plugins::push_permissions());
        auto built =
            builder.build(tavrix::app::configuration(), m_assets.table(), std::move(platform));
        // A fatal failure here makes gtest skip the test body, so m_app is not used while null.
        ASSERT_TRUE(built.has_value()) << built.error().message;
        m_app = std::move(*built);
    }

    // Sends one command and waits for its answer. Without a view the call comes from m_view, the
    // window `main`; pass another view to change the window label or the page address.
    Answer call(const std::string& cmd, const json& args = json::object(),
                FakeWebView* view = nullptr) {
        // Shared with the callback, so an answer that arrives after the wait has ended still
        // writes to living memory.
        auto answer = std::make_shared<Answer>();
        FakeWebView& target = view != nullptr ? *view : m_view;
        // The sender's address is taken from page_url at the time of the call, so a test changes
        // the origin by setting that field first.
        m_app->handle_script_message(
            target, target.page_url, json{{"cmd", cmd}, {"args", args}}.dump(),
            [answer](std::string envelope) {
                // The envelope is an object with "ok" and either "value" or "error".
                const json reply = json::parse(envelope);
                answer->settled = true;
                answer->ok = reply["ok"];
                answer->value = reply["ok"] ? reply["value"] : reply["error"];
            });
        // Worker commands answer through the main loop.
        for (int i = 0; i < 500 && !answer->settled; ++i) {
            // Drain first and sleep only if that brought no answer, so commands answered on the
            // main loop cost no delay. With 500 rounds of 2 ms a missing answer is given up after
            // about a second.
            m_platform->drain();
            if (!answer->settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // One more pass runs work that was queued while the answer was being delivered.
        m_platform->drain();
        // ASSERT_TRUE cannot be used in a function that returns a value. After a timeout the
        // returned answer has ok false, and this line is what keeps a test that expects a refusal
        // from passing.
        EXPECT_TRUE(answer->settled) << cmd;
        return *answer;
    }

    // Declared before m_app and therefore destroyed after it, since the application's table points
    // into this storage.
    tavrix::test::AssetFixture m_assets{std::map<std::string, std::string>{{"index.html", "x"}}};
    // Not owned; the platform itself is handed to build() in SetUp.
    FakePlatform* m_platform = nullptr;
    std::unique_ptr<tavrix::shell::Application> m_app;
    // The label decides which permissions apply, and `main` is the window that holds the granted
    // set.
    FakeWebView m_view{"main"};
};

// The granted set of the window `main`, command by command.
const std::set<std::string>& granted() {
    // Built once, on first use, by flattening a table grouped by service into keys such as
    // "app|version".
    static const std::set<std::string> commands = [] {
        std::set<std::string> all;
        // Written out by hand instead of being derived from the capability, so that a change to
        // the permissions fails the test until it is repeated here. Services that this fixture
        // does not register are listed too, because a permission does not depend on its service
        // being there.
        const std::map<std::string, std::vector<std::string>> table{
            {"app",
             {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "supports_multiple_windows", "version", "shell_version"}},
            {"event", {"emit", "emit_to", "listen", "unlisten"}},
            {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
            {"menu",
             {"append",
              "create_default",
              "get",
              "insert",
              "is_checked",
              "is_enabled",
              "items",
              "new",
              "popup",
              "prepend",
              "remove",
              "remove_at",
              "set_accelerator",
              "set_as_app_menu",
              "set_as_help_menu_for_nsapp",
              "set_as_window_menu",
              "set_as_windows_menu_for_nsapp",
              "set_checked",
              "set_enabled",
              "set_icon",
              "set_text",
              "text"}},
            {"path",
             {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
            {"resources", {"close"}},
            {"tray",
             {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
              "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
              "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
            {"webview",
             {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
            {"window", {"activity_name",
                        "available_monitors",
                        "current_monitor",
                        "cursor_position",
                        "get_all_windows",
                        "inner_position",
                        "inner_size",
                        "internal_toggle_maximize",
                        "is_always_on_top",
                        "is_closable",
                        "is_decorated",
                        "is_enabled",
                        "is_focused",
                        "is_fullscreen",
                        "is_maximizable",
                        "is_maximized",
                        "is_minimizable",
                        "is_minimized",
                        "is_resizable",
                        "is_visible",
                        "monitor_from_point",
                        "outer_position",
                        "outer_size",
                        "primary_monitor",
                        "scale_factor",
                        "scene_identifier",
                        "theme",
                        "title"}},
            {"deep-link", {"get_current"}},
            {"notification",
             {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
              "get_active", "get_pending", "is_permission_granted", "list_channels", "notify",
              "permission_state", "register_action_types", "register_listener", "remove_active",
              "request_permission", "show"}},
            {"opener", {"open_url", "reveal_item_in_dir"}},
            {"process", {"exit", "restart"}},
            {"updater", {"check", "download", "download_and_install", "install"}},
            {"push", {"get_token", "request_permission", "take_pending_link"}},
            {"web-auth", {"authenticate"}},
            {"dialog", {"save"}},
        };
        for (const auto& [service, names] : table) {
            for (const auto& name : names) {
                // The separator is the one used in command names, so "plugin:" plus a key gives
                // the full name to call.
                all.insert(service + "|" + name);
            }
        }
        return all;
    }();
    return commands;
}

// Comparing whole sets catches a surplus permission as well as a missing one. The loop then asks
// for each command singly and checks that a window with another label holds none of them.
TEST_F(BridgeTest, TheWindowMainHoldsExactlyTheGrantedSet) {
    const auto& permissions = m_app->router().permissions();
    EXPECT_EQ(permissions.allowed_commands("main"), granted());
    for (const auto& key : granted()) {
        const auto bar = key.find('|');
        // The key is split at the bar: for "app|name" the bar is at 3, so the service is "app" and
        // the command, from 4 on, is "name".
        EXPECT_TRUE(permissions.allows("main", key.substr(0, bar), key.substr(bar + 1))) << key;
        EXPECT_FALSE(permissions.allows("settings", key.substr(0, bar), key.substr(bar + 1)))
            << key;
    }
}

TEST_F(BridgeTest, EveryGrantedShellCommandReachesItsService) {
    // Commands registered now (the rest arrive with later services) never answer with a
    // permission refusal or "not available".
    for (const auto& key : granted()) {
        const auto bar = key.find('|');
        const std::string service = key.substr(0, bar);
        const std::string command = key.substr(bar + 1);
        const auto* registered = m_app->router().service(service);
        // The null check has to come first, since find() is called through the pointer. Granted
        // commands with no service or no handler yet are skipped here.
        if (registered == nullptr || registered->find(command) == nullptr) {
            continue;
        }
        // The arguments are empty on purpose. A command may well complain about them, which still
        // shows that the call got past the permission check to a known command.
        const Answer answer = call("plugin:" + key, json::object());
        if (!answer.ok) {
            // An error need not be a string, and get<std::string>() would throw on any other type.
            // Such an error is treated as empty text and passes both searches.
            const std::string text =
                answer.value.is_string() ? answer.value.get<std::string>() : "";
            EXPECT_EQ(text.find("not allowed"), std::string::npos) << key << ": " << text;
            EXPECT_EQ(text.find("unknown command"), std::string::npos) << key << ": " << text;
        }
    }
}

// One refused call. The args are JSON text that the test parses, and text is the complete error
// expected, not a part of it.
struct Refusal {
    const char* cmd;
    const char* args;
    const char* text;
};

// gtest finds this by argument lookup and prints the command and its arguments for a failing case,
// instead of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.cmd << ' ' << r.args;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one that BridgeTest already has.
class RefusalTest : public BridgeTest, public ::testing::WithParamInterface<Refusal> {};

// The full text is compared because the page receives it as the error, so a change of wording has
// to be repeated in the table.
TEST_P(RefusalTest, IsRefusedBeforeAnyServiceRuns) {
    const Answer answer = call(GetParam().cmd, json::parse(GetParam().args));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, GetParam().text);
}

// The rows cover missing permissions, malformed names, a foreign label, wrong arguments, refused
// addresses, unsupported commands and an unknown resource. A missing field is reported against the
// object that lacks it, as in `payload` for callbackScheme, while a wrong type names the field
// itself, as in `payload.url`. The javascript row needs the raw string delimiter j because its
// text contains a parenthesis followed by a quote, which would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    ::testing::Values(
        Refusal{"plugin:window|set_size", R"({"value":{"width":1,"height":1}})",
                "plugin:window|set_size not allowed on window \"main\""},
        Refusal{"plugin:window|close", "{}", "plugin:window|close not allowed on window \"main\""},
        Refusal{"plugin:shell|execute", R"({"program":"sh"})",
                "plugin:shell|execute not allowed on window \"main\""},
        Refusal{"plugin:push|register_listener",
                R"({"event":"notificationTapped","handler":"__CHANNEL__:1"})",
                "plugin:push|register_listener not allowed on window \"main\""},
        Refusal{"plugin:push|deny_everything", "{}",
                "plugin:push|deny_everything not allowed on window \"main\""},
        Refusal{"version", "{}", "unknown command name form: expected plugin:{service}|{command}"},
        Refusal{"plugin:window|title", R"({"label":"settings"})",
                "a window may only make requests about itself"},
        Refusal{
            "plugin:web-auth|authenticate", R"({"payload":{"url":"https://a"}})",
            "invalid args `payload` for command `authenticate`: missing field `callbackScheme`"},
        Refusal{"plugin:web-auth|authenticate", "{}",
                "invalid args `payload` for command `authenticate`: missing field `payload`"},
        Refusal{"plugin:web-auth|authenticate", R"({"payload":{"url":1,"callbackScheme":"x"}})",
                "invalid args `payload.url` for command `authenticate`: expected a string"},
        Refusal{"plugin:opener|open_url", R"({"url":"ftp://example.com/file"})",
                "Not allowed to open url ftp://example.com/file"},
        Refusal{"plugin:opener|open_url", R"j({"url":"javascript:alert(1)"})j",
                "Not allowed to open url javascript:alert(1)"},
        Refusal{"plugin:opener|open_url", R"({})",
                "invalid args `url` for command `open_url`: missing field `url`"},
        Refusal{"plugin:path|join", R"({"paths":["a",1]})",
                "invalid args `paths` for command `join`: expected an array of strings"},
        Refusal{"plugin:menu|new", "{}", "not supported on this platform"},
        Refusal{"plugin:tray|new", "{}", "not supported on this platform"},
        Refusal{"plugin:resources|close", R"({"rid":99})", "no resource with id 99"}));

TEST_F(BridgeTest, CallsFromAnotherOriginAreRefused) {
    // The label is the permitted one, so the origin alone can be the cause of the refusal.
    FakeWebView foreign("main");
    foreign.page_url = "https://evil.example/";
    const Answer answer = call("plugin:app|version", json::object(), &foreign);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "bridge calls are accepted only from the application's own origin");
    // This address begins with the application's own origin, so a plain prefix comparison would
    // accept it. The host must match as a whole.
    foreign.page_url = "io.omberly.tavrix://localhost.evil/";
    EXPECT_FALSE(call("plugin:app|version", json::object(), &foreign).ok);
}

// The counterpart of the origin test: here the label differs, and the error is the permission
// text, which shows that the origin was accepted.
TEST_F(BridgeTest, CallsFromAnotherWindowAreRefused) {
    FakeWebView other("settings");
    const Answer answer = call("plugin:app|version", json::object(), &other);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "plugin:app|version not allowed on window \"settings\"");
}

TEST_F(BridgeTest, AppServiceAnswersTheIdentity) {
    // These values repeat the application's configuration, so a new version number has to be
    // entered here as well.
    EXPECT_EQ(call("plugin:app|version").value, "0.1.20");
    EXPECT_EQ(call("plugin:app|name").value, "Tavrix");
    EXPECT_EQ(call("plugin:app|identifier").value, "io.omberly.tavrix");
    EXPECT_EQ(call("plugin:app|supports_multiple_windows").value, true);
    // Only the type is checked, so this line does not depend on the shell's own version.
    EXPECT_TRUE(call("plugin:app|shell_version").value.is_string());
}

// Well formed means that url and callbackScheme are strings. The value of the scheme and an
// unknown extra field make no difference, whereas malformed payloads get the argument errors
// listed in the refusal table.
TEST_F(BridgeTest, WebAuthRefusesEveryWellFormedCallWithItsText) {
    for (const char* scheme : {"io.omberly.tavrix", "other"}) {
        const Answer answer = call(
            "plugin:web-auth|authenticate",
            {{"payload",
              {{"url", "https://auth/authorize?x=1"}, {"callbackScheme", scheme}, {"extra", 1}}}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "the native sign-in sheet is not available on this platform");
    }
}

// All three commands are granted to `main`, so the text comes from the service and not from the
// permission check.
TEST_F(BridgeTest, PushRefusesEachCommandWithItsText) {
    for (const char* command : {"request_permission", "get_token", "take_pending_link"}) {
        const Answer answer = call(std::string("plugin:push|") + command);
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_EQ(answer.value, "push registration is not available on this platform") << command;
    }
}

TEST_F(BridgeTest, OpenerHandsAllowedAddressesToTheDesktop) {
    for (const char* url : {"https://example.com/a?b=c", "http://x", "mailto:a@b.c", "tel:+123"}) {
        const Answer answer = call("plugin:opener|open_url", {{"url", url}});
        EXPECT_TRUE(answer.ok) << url;
    }
    // The platform records addresses in order, so four entries with the first one unchanged show
    // that each call was passed on once and the query was kept.
    EXPECT_EQ(m_platform->opened.size(), 4U);
    EXPECT_EQ(m_platform->opened.front(), "https://example.com/a?b=c");
}

// Two conditions must hold: the requesting page is of the application's own origin, and the
// address has an allowed scheme. The last case has a harmless https address and fails on the page
// alone.
TEST_F(BridgeTest, ANewWindowOfAnAllowedAddressOpensOutsideOnly) {
    struct Case {
        std::string page;
        std::string url;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"io.omberly.tavrix://localhost/login", "https://auth.example.com/oauth/authorize?x=1",
         true},
        {"io.omberly.tavrix://localhost/", "mailto:help@example.com", true},
        {"io.omberly.tavrix://localhost/", "file:///etc/passwd", false},
        {"io.omberly.tavrix://localhost/", "ftp://files.example.com/a", false},
        {"io.omberly.tavrix://localhost/", "javascript:alert(1)", false},
        {"https://elsewhere.example.com/", "https://example.com/", false},
    };
    for (const auto& c : cases) {
        // All cases share one platform, so the record is emptied before each.
        m_platform->opened.clear();
        FakeWebView view{"main"};
        view.page_url = c.page;
        // This request has no reply, so the recorded addresses are the only result to check.
        m_app->new_window_requested(view, c.url);
        EXPECT_EQ(m_platform->opened,
                  c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.page << " -> " << c.url;
    }
}

// The inner braces matter: each Reply is destroyed at the closing brace, and its destructor is
// what sends the rejection when nothing was answered. Without this a dropped reply would leave the
// page waiting.
TEST(ReplyTest, ADroppedReplyRejectsAndAWithheldOneNeverAnswers) {
    std::vector<std::string> answers;
    {
        const tavrix::shell::Reply dropped(
            [&](std::string envelope) { answers.push_back(envelope); }, nullptr);
    }
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(json::parse(answers[0]),
              json({{"ok", false}, {"error", "the command ended without an answer"}}));
    answers.clear();
    {
        const tavrix::shell::Reply withheld(
            [&](std::string envelope) { answers.push_back(envelope); }, nullptr);
        // After withhold() neither the explicit resolve() nor the destructor may send anything.
        withheld.withhold();
        withheld.resolve(nullptr);
    }
    EXPECT_TRUE(answers.empty());
}

// The answer to listen is the id that unlisten needs, while the handler number 7 is what the
// script in the page calls back.
TEST_F(BridgeTest, EventsReachListenersUntilUnlistened) {
    const Answer listened = call(
        "plugin:event|listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    ASSERT_TRUE(listened.ok);
    ASSERT_TRUE(call("plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}}).ok);
    // This must be an ASSERT, as the next lines index into scripts.
    ASSERT_EQ(m_view.scripts.size(), 1U);
    // Only fragments are searched for, so the rest of the script may change freely.
    EXPECT_NE(m_view.scripts[0].find("callback(7,"), std::string::npos);
    EXPECT_NE(m_view.scripts[0].find(R"("payload":{"n":1})"), std::string::npos);
    ASSERT_TRUE(call("plugin:event|unlisten", {{"event", "ping"}, {"eventId", listened.value}}).ok);
    ASSERT_TRUE(call("plugin:event|emit", {{"event", "ping"}}).ok);
    // Still the one script from the first emit, so the second emit reached nobody.
    EXPECT_EQ(m_view.scripts.size(), 1U);
    // An event name with a space and a parenthesis is refused.
    EXPECT_FALSE(call("plugin:event|listen",
                      {{"event", "bad name)"}, {"target", {{"kind", "Any"}}}, {"handler", 1}})
                     .ok);
}

// A handler number belongs to the document that registered it. Once the view shows another
// document, calling 3 could hit something unrelated, so its listeners have to go.
TEST_F(BridgeTest, ListenersOfAReplacedDocumentAreDropped) {
    ASSERT_TRUE(call("plugin:event|listen",
                     {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 3}})
                    .ok);
    m_app->document_changed(m_view);
    // Emitted directly on the application, not through a call from the page.
    m_app->events().emit("ping", nullptr);
    EXPECT_TRUE(m_view.scripts.empty());
}

// The handler text carries the channel number after its prefix, so "__CHANNEL__:12" is removed
// with channelId 12. A second removal finds nothing and fails, and a handler without the prefix is
// an argument error.
TEST_F(BridgeTest, ServiceListenersRegisterAndRemoveByChannel) {
    ASSERT_TRUE(
        call("plugin:app|register_listener", {{"event", "x"}, {"handler", "__CHANNEL__:12"}}).ok);
    EXPECT_TRUE(call("plugin:app|remove_listener", {{"event", "x"}, {"channelId", 12}}).ok);
    EXPECT_FALSE(call("plugin:app|remove_listener", {{"event", "x"}, {"channelId", 12}}).ok);
    EXPECT_EQ(call("plugin:app|register_listener", {{"event", "x"}, {"handler", "nope"}}).value,
              "invalid args `handler` for command `register_listener`: expected a channel");
}

TEST_F(BridgeTest, PathFunctions) {
    // The parts are joined to "a/b/../c/d" and then normalized, where ".." removes "b".
    EXPECT_EQ(call("plugin:path|join", {{"paths", {"a", "b/../c", "d"}}}).value, "a/c/d");
    EXPECT_EQ(call("plugin:path|basename", {{"path", "/x/y.txt"}, {"ext", ".txt"}}).value, "y");
    EXPECT_EQ(call("plugin:path|dirname", {{"path", "/x/y.txt"}}).value, "/x");
    // Only the last extension counts, so ".tar" is not included.
    EXPECT_EQ(call("plugin:path|extname", {{"path", "/x/y.tar.gz"}}).value, ".gz");
    EXPECT_EQ(call("plugin:path|is_absolute", {{"path", "rel"}}).value, false);
    // Double slashes, "." and "b/.." disappear, but the trailing slash is kept.
    EXPECT_EQ(call("plugin:path|normalize", {{"path", "/a//b/./../c/"}}).value, "/a/c/");
    EXPECT_EQ(call("plugin:path|resolve", {{"paths", {"/a", "b", "../c"}}}).value, "/a/c");
    EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", 14}, {"path", "db"}}).value,
              "/home/user/.local/share/io.omberly.tavrix/db");
    // An absolute path is refused, because it would replace the base directory instead of
    // extending it.
    EXPECT_FALSE(call("plugin:path|resolve_directory", {{"directory", 14}, {"path", "/etc"}}).ok);
}

} // namespace
