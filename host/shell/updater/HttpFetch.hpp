#pragma once

#include "UpdateError.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrix::updater {

struct HttpLimits {
    // The whole transfer; zero means no overall limit (large downloads use `stall_after`).
    std::chrono::milliseconds timeout{0};
    // Until the request is on its way (name lookup, connection, TLS handshake).
    std::chrono::milliseconds connect_timeout{15000};
    // A transfer that moves no data for this long is abandoned.
    std::chrono::seconds stall_after{60};
    long max_redirects = 5;
    std::uint64_t max_bytes = 0;
    // When set and true, the transfer stops (the application is quitting).
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpStream {
    // Called once, before the first chunk, with the announced length when the server gives one.
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    // Called for every chunk of the body as it arrives.
    std::function<void(std::span<const std::byte> chunk)> on_chunk;
};

struct HttpRequest {
    std::string url;
    // Sent as they are, after the fetcher's own (User-Agent).
    std::vector<std::pair<std::string, std::string>> headers;
};

// GETs for the updater. A platform backend implements `get_stream_impl`; the address rules are
// checked here, before any implementation sees the address, so every backend keeps them.
//
// `get_stream` GETs the request's URL and streams a success answer's body. A non-success status,
// a transport failure, too many redirects, a body over `max_bytes`, a stall, a time-out or a
// cancellation is a failure whose message names `what` ("the update manifest", "the update").
// Implementations verify TLS certificates, send no Accept-Encoding (sizes are counted on the
// bytes as they arrive; a compressed body would defeat the cap), follow at most `max_redirects`
// redirects and pass every redirect target through `check_redirect_address`, and block the
// calling thread (a worker: the updater never fetches on the main loop).
class HttpFetcher {
  public:
    HttpFetcher() = default;
    virtual ~HttpFetcher() = default;
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;
    HttpFetcher(HttpFetcher&&) = delete;
    HttpFetcher& operator=(HttpFetcher&&) = delete;

    Result<void> get_stream(const HttpRequest& request, const HttpLimits& limits,
                            const HttpStream& stream, const std::string& what);

    // GETs into memory under the same rules.
    Result<std::string> get(const HttpRequest& request, const HttpLimits& limits,
                            const std::string& what);

  protected:
    virtual Result<void> get_stream_impl(const HttpRequest& request, const HttpLimits& limits,
                                         const HttpStream& stream, const std::string& what) = 0;
};

// Updates travel over https; plain http only to this machine (a local update server for
// development and tests). Fails with the reason when `url` may not be fetched.
Result<void> check_fetch_address(std::string_view url, const std::string& what);
Result<void> check_redirect_address(std::string_view url, const std::string& what);

// The shared failure texts, so that every backend words them alike.
UpdateError status_failure(long status, const std::string& what);
UpdateError announced_too_large(std::uint64_t limit, const std::string& what);
UpdateError sent_too_large(std::uint64_t limit, const std::string& what);
UpdateError abandoned(const std::string& what);
UpdateError too_many_redirects(const std::string& what);
UpdateError timed_out(const std::string& what);
UpdateError unreachable(const std::string& detail);

} // namespace tavrix::updater
