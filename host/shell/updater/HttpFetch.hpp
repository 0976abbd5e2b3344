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

namespace tavrix::updater {

struct HttpLimits {
    // The whole transfer; zero means no overall limit (large downloads use `stall_after`).
    std::chrono::milliseconds timeout{0};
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

// GETs `url` (http or https only) and streams a success answer's body. A non-success status, a
// transport failure, too many redirects or a body over `max_bytes` is a failure whose message
// begins with `what` ("the update manifest", "the update").
Result<void> http_get_stream(const std::string& url, const HttpLimits& limits,
                             const HttpStream& stream, const std::string& what);

// GETs `url` into memory under the same rules.
Result<std::string> http_get(const std::string& url, const HttpLimits& limits,
                             const std::string& what);

} // namespace tavrix::updater
