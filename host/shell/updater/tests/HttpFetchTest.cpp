// The updater's fetch on libsoup against a loopback server: the failures the updater relies on,
// and the address rules every backend inherits.
#include "HttpFetch.hpp"

#include "LoopbackServer.hpp"
#include "TestKeys.hpp"
#include "TlsServer.hpp"
#include "shell/gtk/HttpFetchGtk.hpp"

#include <gtest/gtest.h>

namespace tavrix::updater {
namespace {

using namespace testing;

TEST(FetchAddress, HttpsEverywhereAndPlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.example.com/latest.json", true},
        {"HTTPS://Updates.Example.com:8443/x", true},
        {"http://127.0.0.1:4800/latest.json", true},
        {"http://127.1.2.3/x", true},
        {"http://localhost:4800/x", true},
        {"http://[::1]:4800/x", true},
        {"http://updates.example.com/latest.json", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://127.0.0.1:80@updates.example.com/x", false},
        {"http://[::2]/x", false},
        {"http://1270.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"/downloads/latest.json", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto checked = check_fetch_address(c.url, "the update");
        EXPECT_EQ(checked.has_value(), c.allowed) << c.url;
        // EXPECT_EQ does not stop the test, so an address wrongly allowed gets here without an
        // error to read; the second condition guards against that.
        if (!c.allowed && !checked) {
            EXPECT_TRUE(checked.error().message.starts_with("The address of the update"))
                << checked.error().message;
        }
    }
}

// Pairs a fetcher with a loopback server of its own for each test, so routes and request counts
// start fresh.
class SoupFetch : public ::testing::Test {
  protected:
    // The cap of 1024 bytes is small on purpose, so that a 4096-byte body is enough to exceed it.
    Result<std::string> get(const std::string& url, std::uint64_t max_bytes = 1024) {
        HttpLimits limits;
        limits.max_bytes = max_bytes;
        limits.connect_timeout = std::chrono::milliseconds(5000);
        return m_fetcher->get({.url = url, .headers = {{"X-Tavrix-Test", "yes"}}}, limits,
                              "the update");
    }

    std::shared_ptr<HttpFetcher> m_fetcher = shell::gtk::make_http_fetcher();
    LoopbackServer m_server;
};

TEST_F(SoupFetch, AnswersTheBodyAndSendsItsHeadersWithoutCompression) {
    // The chain covers both forms of Location, a bare path here and a full address on /b. The
    // final body of 9 bytes goes out in chunks of 3 and has to be joined again.
    m_server.route("/a", {.status = 302, .headers = {{"Location", "/b"}}});
    m_server.route("/b", {.status = 301, .headers = {{"Location", m_server.url("/c")}}});
    m_server.route("/c", {.body = "the bytes", .chunk_size = 3});
    const auto body = get(m_server.url("/a"));
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(*body, "the bytes");
    // Reads the request of the last hop, which shows that the custom header survives both
    // redirects.
    const auto head = m_server.last_request("/c");
    EXPECT_NE(head.find("X-Tavrix-Test: yes"), std::string::npos) << head;
    EXPECT_NE(head.find("User-Agent: Tavrix-Updater"), std::string::npos) << head;
    EXPECT_EQ(head.find("Accept-Encoding"), std::string::npos) << head;
}

// Each case pins the wording of a failure as well as the refusal, since the message is how the
// causes are told apart.
TEST_F(SoupFetch, FailuresSayWhatWentWrong) {
    struct Case {
        const char* what;
        Response response;
        const char* message;
        std::string url = {};
    };
    const std::string big(4096, 'x');
    // The two size cases take different paths: with a length header the body can be refused before
    // it is read, while without one the excess shows only as chunks arrive. A case that sets its
    // own url never reaches the /f route in a usable way; the last one speaks TLS to a port that
    // answers in plain HTTP.
    const Case cases[] = {
        {"error status",
         {.status = 503, .body = "busy"},
         "The update server answered 503 for the update"},
        {"redirect loop",
         {.status = 302, .headers = {{"Location", "/f"}}},
         "The update server redirected too many times while fetching the update"},
        {"announced too large", {.body = big}, "The update server offers the update larger than"},
        {"sent too large",
         {.body = big, .send_length = false, .chunk_size = 512},
         "The update server sent the update larger than"},
        {"redirect to plain http elsewhere",
         {.status = 302, .headers = {{"Location", "http://updates.example.com/bundle"}}},
         "The address the update server redirected the update to does not use https; refused"},
        {"redirect to another scheme",
         {.status = 307, .headers = {{"Location", "ftp://127.0.0.1/bundle"}}},
         "is not an http or https address; refused"},
        {"plain http elsewhere",
         {},
         "The address of the update does not use https; refused",
         "http://updates.example.com/latest.json"},
        {"connection refused",
         {},
         "Could not reach the update server: ",
         "http://127.0.0.1:" + std::to_string(closed_port()) + "/f"},
        {"not https on the wire",
         {.body = "plain"},
         "Could not reach the update server: ",
         "https://127.0.0.1:" + std::to_string(m_server.port()) + "/f"},
    };
    for (const auto& c : cases) {
        m_server.route("/f", c.response);
        // All cases share the path /f and its counter, so only the difference belongs to this
        // case.
        const auto before = m_server.requests("/f");
        const auto body = get(c.url.empty() ? m_server.url("/f") : c.url);
        ASSERT_FALSE(body) << c.what;
        EXPECT_NE(body.error().message.find(c.message), std::string::npos)
            << c.what << ": " << body.error().message;
        // A loop is cut after the allowed redirects: the first request and five more.
        EXPECT_LE(m_server.requests("/f") - before, 6U) << c.what;
    }
}

TEST_F(SoupFetch, ACertificateNothingTrustsIsRefused) {
    // Declared before the server so that it is destroyed after it and the server's directory stays
    // in place while it runs.
    const TempDir dir;
    const TlsServer server(dir.path());
    const auto body = get("https://127.0.0.1:" + std::to_string(server.port()) + "/latest.json");
    ASSERT_FALSE(body);
    EXPECT_TRUE(body.error().message.starts_with("Could not reach the update server: "))
        << body.error().message;
    // The opening words are the same as for a refused connection, so this check is what ties the
    // failure to the certificate.
    EXPECT_NE(body.error().message.find("certificate"), std::string::npos) << body.error().message;
}

} // namespace
} // namespace tavrix::updater
