#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrix::updater::testing {

struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Without a length the body ends when the connection closes.
    bool send_length = true;
    // The body is written in pieces of this size (0: at once).
    std::size_t chunk_size = 0;
    // A pause before each piece after the first, for transfers that must still be running.
    std::chrono::milliseconds chunk_delay{0};
};

// An HTTP/1.0-style server on 127.0.0.1 with a free port, one connection at a time, answering
// from a table of paths. Unknown paths get 404.
class LoopbackServer {
  public:
    LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    void route(const std::string& path, Response response);
    std::string url(const std::string& path) const;
    int port() const { return m_port; }
    std::size_t requests(const std::string& path) const;
    // The request line and headers of the last request for `path`.
    std::string last_request(const std::string& path) const;

  private:
    void serve();
    void answer(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::map<std::string, Response> m_routes;
    std::map<std::string, std::size_t> m_counts;
    std::map<std::string, std::string> m_heads;
    std::thread m_thread;
};

// A loopback port with nothing listening on it.
int closed_port();

} // namespace tavrix::updater::testing
