/*
 * Decides which addresses the updater may fetch and wraps a platform backend behind that decision.
 * An address is split into scheme and host, then accepted for https with any non-empty host, or
 * for http when the host is this machine. Streaming requests pass this check and a cancellation
 * check before the backend runs, and the in-memory variant goes through the streaming one, so it
 * gets the same checks. The remaining functions build the shared failure texts.
 */
#include "HttpFetch.hpp"

#include <algorithm>
#include <cctype>

namespace tavrix::updater {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold for non-ASCII bytes.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Both parts are kept in lower case, so later comparisons can be exact. An IPv6 host keeps its
// brackets, and a port is not part of the host.
struct Address {
    std::string scheme;
    std::string host;
};

// Scheme and host of an absolute URL; nothing when it has no "scheme://" start.
std::optional<Address> split_address(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || url.substr(colon, 3) != "://") {
        return std::nullopt;
    }
    Address address{lower(url.substr(0, colon)), {}};
    auto authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    // An IPv6 literal contains colons itself, so it ends at its bracket rather than at the first
    // colon: "[::1]:8080" gives "[::1]".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        address.host =
            lower(authority.substr(0, close == std::string_view::npos ? close : close + 1));
    } else {
        address.host = lower(authority.substr(0, authority.find(':')));
    }
    return address;
}

bool is_loopback(const std::string& host) {
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    // 127.0.0.0/8, written as four decimal parts.
    if (!host.starts_with("127.")) {
        return false;
    }
    int parts = 0;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing dot produces one more, empty part and is refused.
    // Without one, the last part sets start to size + 1, which ends the loop.
    while (start <= host.size()) {
        const auto end = std::min(host.find('.', start), host.size());
        const auto part = std::string_view(host).substr(start, end - start);
        // Length and digits are tested first, so std::stoi sees one to three digits and cannot
        // throw. "127.0.0.1.example.org" is refused here at "example".
        if (part.empty() || part.size() > 3 ||
            !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

Result<void> check_address(std::string_view url, const std::string& refusal) {
    const auto address = split_address(url);
    if (!address || address->host.empty() ||
        (address->scheme != "https" && address->scheme != "http")) {
        return fail(refusal + " is not an http or https address; refused");
    }
    if (address->scheme == "http" && !is_loopback(address->host)) {
        return fail(refusal + " does not use https; refused");
    }
    return {};
}

// Integer division rounds down, so a limit of 1.5 MiB is shown as "1 MiB".
std::string mib(std::uint64_t bytes) {
    return std::to_string(bytes / (std::uint64_t{1024} * 1024)) + " MiB";
}

} // namespace

Result<void> check_fetch_address(std::string_view url, const std::string& what) {
    return check_address(url, "The address of " + what);
}

Result<void> check_redirect_address(std::string_view url, const std::string& what) {
    return check_address(url, "The address the update server redirected " + what + " to");
}

UpdateError status_failure(long status, const std::string& what) {
    return {"The update server answered " + std::to_string(status) + " for " + what};
}

UpdateError announced_too_large(std::uint64_t limit, const std::string& what) {
    return {"The update server offers " + what + " larger than " + mib(limit) + "; refused"};
}

UpdateError sent_too_large(std::uint64_t limit, const std::string& what) {
    return {"The update server sent " + what + " larger than " + mib(limit) + "; refused"};
}

UpdateError abandoned(const std::string& what) {
    return {"The download of " + what + " was abandoned"};
}

UpdateError too_many_redirects(const std::string& what) {
    return {"The update server redirected too many times while fetching " + what};
}

UpdateError timed_out(const std::string& what) {
    return {"The update server did not answer in time while fetching " + what};
}

UpdateError unreachable(const std::string& detail) {
    return {"Could not reach the update server: " + detail};
}

Result<void> HttpFetcher::get_stream(const HttpRequest& request, const HttpLimits& limits,
                                     const HttpStream& stream, const std::string& what) {
    if (auto allowed = check_fetch_address(request.url, what); !allowed) {
        return allowed;
    }
    if (limits.cancelled != nullptr && limits.cancelled->load()) {
        return std::unexpected(abandoned(what));
    }
    return get_stream_impl(request, limits, stream, what);
}

// A body that breaks off part-way is dropped: the caller gets either the complete text or the
// error. on_start stays empty here, and calling an empty std::function throws, so a backend has to
// test it first.
Result<std::string> HttpFetcher::get(const HttpRequest& request, const HttpLimits& limits,
                                     const std::string& what) {
    std::string body;
    HttpStream stream{
        .on_start = {},
        .on_chunk =
            [&body](std::span<const std::byte> chunk) {
                body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            },
    };
    if (auto result = get_stream(request, limits, stream, what); !result) {
        return std::unexpected(result.error());
    }
    return body;
}

} // namespace tavrix::updater
