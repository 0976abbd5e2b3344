/*
 * Checks how a request path is mapped to an asset entry, and how the server turns that entry into
 * a body, a content type and a policy. Most path cases share one table with pages, a script, an
 * image and a name containing a space. Tests that need a missing entry page, a policy file or a
 * damaged entry build their own table, which has to outlive the server made from it.
 */
#include "shell/assets/AssetResolver.hpp"

#include "AssetFixture.hpp"
#include "shell/assets/AssetServer.hpp"

#include <gtest/gtest.h>

namespace {

using tavrix::shell::AssetServer;
using tavrix::shell::resolve_asset;
using tavrix::test::AssetFixture;

// Built on first use and kept until the program ends, so tables taken from it stay valid in every
// test.
const AssetFixture& fixture() {
    static const AssetFixture files({
        {"_app/index.html", "app index"},
        {"_app/immutable/x.js", "js"},
        {"about.html", "about page"},
        {"docs/index.html", "docs index"},
        {"index.html", "entry"},
        {"space name.txt", "spaced"},
        {"tavrix.png", "png"},
    });
    return files;
}

// The expected value is the path of the chosen entry, not its content.
struct Case {
    const char* request;
    const char* expected;
};

// Names each case by its request, so test names stay readable and stable.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.request << '"';
}

class ResolveTest : public ::testing::TestWithParam<Case> {};

// ASSERT_NE ends the test on a null entry, which the next line would otherwise dereference.
TEST_P(ResolveTest, ResolvesAsDescribed) {
    const auto table = fixture().table();
    const auto* entry = resolve_asset(table, GetParam().request);
    ASSERT_NE(entry, nullptr) << GetParam().request;
    EXPECT_EQ(entry->path, GetParam().expected) << GetParam().request;
}

// A path without an entry of its own is tried in other forms before the entry page is used:
// "/about" finds about.html, and "/_app" finds _app/index.html. Escapes are decoded first, so
// "/%5fapp/index.html" means "_app/index.html". "/_app//" loses one slash, and the "_app/" that is
// left matches nothing. Malformed escapes and ".." segments also end at the entry page.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    ::testing::Values(
        Case{"", "index.html"}, Case{"/", "index.html"}, Case{"/index.html", "index.html"},
        Case{"/tavrix.png", "tavrix.png"}, Case{"/_app/immutable/x.js", "_app/immutable/x.js"},
        // Directory paths get their own index.html when one exists.
        Case{"/_app/", "_app/index.html"}, Case{"/_app", "_app/index.html"},
        Case{"/docs/", "docs/index.html"},
        // ... else the entry page.
        Case{"/_app/immutable/", "index.html"}, Case{"/about", "about.html"},
        Case{"/about/", "about.html"},
        // Routes of the interface are answered with the entry page.
        Case{"/acme/tickets/42", "index.html"}, Case{"/acme/tickets", "index.html"},
        Case{"/space%20name.txt", "space name.txt"}, Case{"/%5fapp/index.html", "_app/index.html"},
        // Only one trailing "/" is stripped.
        Case{"/_app//", "index.html"},
        // Nothing outside the table is ever reachable.
        Case{"/../index.html", "index.html"}, Case{"/..%2f..%2fetc%2fpasswd", "index.html"},
        Case{"/%00", "index.html"}, Case{"/%zz%4", "index.html"}, Case{"/%C3%28", "index.html"}));

// The fallback is itself a lookup of index.html, so a table without that entry gives null for an
// unknown path while exact matches still work.
TEST(ResolveTest, NothingMatchesWithoutEntryPage) {
    const AssetFixture files(std::map<std::string, std::string>{{"a.js", "x"}});
    EXPECT_EQ(resolve_asset(files.table(), "/missing"), nullptr);
    EXPECT_NE(resolve_asset(files.table(), "/a.js"), nullptr);
}

TEST(ResolveTest, VeryLongAndBinaryPathsAreAnsweredWithTheEntryPage) {
    const auto table = fixture().table();
    // 1 << 20 makes a path of 1,048,576 characters.
    const std::string long_path(1 << 20, 'a');
    EXPECT_EQ(resolve_asset(table, "/" + long_path)->path, "index.html");
    // The explicit length keeps the bytes after the NUL: 11 for "/index.html", 1 for the NUL and 4
    // for ".png" make 16. Without it the string would end at the NUL.
    const std::string with_nul("/index.html\0.png", 16);
    EXPECT_EQ(resolve_asset(table, with_nul)->path, "index.html");
}

// An interface route is served the entry page, and the content type follows the entry found, not
// the requested path, which has no extension.
TEST(AssetServerTest, AnswersDecompressedBytesWithContentType) {
    const AssetServer server(fixture().table());
    const auto entry = server.serve("/acme/tickets/42");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->body, "entry");
    EXPECT_EQ(entry->content_type, "text/html");
    const auto script = server.serve("/_app/immutable/x.js");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->body, "js");
    EXPECT_EQ(script->content_type, "text/javascript");
}

TEST(AssetServerTest, PagesCarryTheBuiltPolicyAndOtherFilesDoNot) {
    const AssetFixture files({
        {"content-security-policy.txt", "default-src 'none'; script-src 'self'\n"},
        {"index.html", "entry"},
        {"app.js", "js"},
    });
    const AssetServer server(files.table());
    // The file ends in a line break, which is gone from the policy the server reports.
    EXPECT_EQ(server.content_security_policy(), "default-src 'none'; script-src 'self'");
    // The middle route reaches index.html only through the fallback, and must carry the policy as
    // well.
    for (const char* route : {"/", "/acme/tickets/42", "/index.html"}) {
        EXPECT_EQ(server.serve(route)->content_security_policy,
                  "default-src 'none'; script-src 'self'")
            << route;
    }
    EXPECT_EQ(server.serve("/app.js")->content_security_policy, "");
}

// A line break inside a header value would start a second header, here Set-Cookie, so the server
// reports an empty policy for such a file.
TEST(AssetServerTest, APolicyOfMoreThanOneLineIsNotSentAsAHeader) {
    const AssetFixture files({
        {"content-security-policy.txt", "default-src 'none'\r\nSet-Cookie: x=1"},
        {"index.html", "entry"},
    });
    EXPECT_EQ(AssetServer(files.table()).content_security_policy(), "");
}

TEST(AssetServerTest, CorruptEntriesAreNotFoundInsteadOfReadPastTheBlob) {
    const std::string blob = "xx";
    // The entry claims 100 bytes from offset 1, which ends at 101 in a blob of 2 bytes.
    const std::vector<tavrix::shell::AssetEntry> entries{{"index.html", 1, 100, 5}};
    const tavrix::shell::AssetTable table(
        entries, reinterpret_cast<const unsigned char*>(blob.data()), blob.size());
    EXPECT_FALSE(AssetServer(table).serve("/").has_value());
}

TEST(RequestPathTest, TakesThePathOfTheApplicationHostOnly) {
    using tavrix::shell::request_path_of;
    // Query and fragment are dropped. An address with no path gives an empty string, which differs
    // from the empty optional returned for another host or for text that is no address.
    EXPECT_EQ(request_path_of("io.omberly.tavrix://localhost/a/b?x=1#f", "localhost"), "/a/b");
    EXPECT_EQ(request_path_of("io.omberly.tavrix://localhost", "localhost"), "");
    EXPECT_EQ(request_path_of("io.omberly.tavrix://localhost?x", "localhost"), "");
    EXPECT_FALSE(request_path_of("io.omberly.tavrix://evil/a", "localhost").has_value());
    EXPECT_FALSE(request_path_of("garbage", "localhost").has_value());
}

} // namespace
