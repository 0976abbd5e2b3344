#include "HttpFetch.hpp"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tavrix::updater {
namespace {

struct Transfer {
    CURL* curl = nullptr;
    const HttpStream* stream = nullptr;
    const HttpLimits* limits = nullptr;
    std::uint64_t received = 0;
    bool started = false;
    long status = 0;
    std::optional<UpdateError> abort_reason;
    const std::string* what = nullptr;
};

void ensure_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// Returns false when the transfer must stop.
bool begin_body(Transfer& t) {
    if (t.started) {
        return true;
    }
    t.started = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status > 299) {
        t.abort_reason =
            UpdateError{"The update server answered " + std::to_string(t.status) + " for " + *t.what};
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> announced;
    if (length >= 0) {
        announced = static_cast<std::uint64_t>(length);
        if (t.limits->max_bytes != 0 && *announced > t.limits->max_bytes) {
            t.abort_reason = UpdateError{"The update server offers " + *t.what + " larger than " +
                                         mib(t.limits->max_bytes) + "; refused"};
            return false;
        }
    }
    if (t.stream->on_start) {
        t.stream->on_start(announced);
    }
    return true;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!begin_body(t)) {
        return 0;
    }
    t.received += n;
    if (t.limits->max_bytes != 0 && t.received > t.limits->max_bytes) {
        t.abort_reason = UpdateError{"The update server sent " + *t.what + " larger than " +
                                     mib(t.limits->max_bytes) + "; refused"};
        return 0;
    }
    if (t.stream->on_chunk) {
        t.stream->on_chunk(std::span(reinterpret_cast<const std::byte*>(data), n));
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& t = *static_cast<Transfer*>(user);
    return t.limits->cancelled != nullptr && t.limits->cancelled->load() ? 1 : 0;
}

} // namespace

Result<void> http_get_stream(const std::string& url, const HttpLimits& limits,
                             const HttpStream& stream, const std::string& what) {
    ensure_global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return fail("Could not start a download of " + what);
    }
    Transfer t;
    t.curl = curl.get();
    t.stream = &stream;
    t.limits = &limits;
    t.what = &what;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.max_redirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_after.count()));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tavrix-Updater");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Sizes are counted on the bytes as they arrive; a compressed body would defeat the cap.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);
    std::string error_text(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text.data());

    const CURLcode code = curl_easy_perform(c);
    if (t.abort_reason) {
        return std::unexpected(*t.abort_reason);
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        return fail("The download of " + what + " was abandoned");
    }
    if (code == CURLE_TOO_MANY_REDIRECTS) {
        return fail("The update server redirected too many times while fetching " + what);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return fail("The update server did not answer in time while fetching " + what);
    }
    if (code != CURLE_OK) {
        error_text.resize(error_text.find('\0'));
        return fail("Could not reach the update server: " +
                    (error_text.empty() ? std::string(curl_easy_strerror(code)) : error_text));
    }
    // An empty body never reaches the write callback: check the status and report the start here.
    if (!begin_body(t)) {
        return std::unexpected(*t.abort_reason);
    }
    return {};
}

Result<std::string> http_get(const std::string& url, const HttpLimits& limits,
                             const std::string& what) {
    std::string body;
    HttpStream stream{
        .on_start = {},
        .on_chunk =
            [&body](std::span<const std::byte> chunk) {
                body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            },
    };
    if (auto result = http_get_stream(url, limits, stream, what); !result) {
        return std::unexpected(result.error());
    }
    return body;
}

} // namespace tavrix::updater
