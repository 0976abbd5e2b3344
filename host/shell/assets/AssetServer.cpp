/*
 * Turns a request path into a decompressed file with its content type and, for HTML, the policy
 * header. The policy is unpacked once at construction and copied into each page response.
 * request_path_of() extracts from a full URL the raw path that serve() expects.
 */
#include "shell/assets/AssetServer.hpp"

#include "shell/assets/AssetResolver.hpp"
#include "shell/assets/ContentType.hpp"

#include <brotli/decode.h>

namespace tavrix::shell {

AssetServer::AssetServer(AssetTable table) : m_table(table) {
    if (const AssetEntry* entry = m_table.find(policy_file)) {
        m_policy = decompress(*entry).value_or("");
        // One header line: the policy never carries line breaks of its own.
        while (!m_policy.empty() && (m_policy.back() == '\n' || m_policy.back() == '\r')) {
            m_policy.pop_back();
        }
        // A line break left inside the text would split the header, so the whole policy is
        // dropped.
        if (m_policy.find_first_of("\r\n") != std::string::npos) {
            m_policy.clear();
        }
    }
}

std::optional<std::string> AssetServer::decompress(const AssetEntry& entry) const {
    const auto compressed = m_table.compressed(entry);
    std::string body(entry.size, '\0');
    // Passed in as the buffer's capacity and overwritten with the number of bytes produced;
    // comparing it with entry.size afterwards catches output shorter than the table promises.
    std::size_t decoded_size = body.size();
    if (compressed.empty() ||
        BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded_size,
                                reinterpret_cast<uint8_t*>(body.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != entry.size) {
        return std::nullopt;
    }
    return body;
}

std::optional<AssetResponse> AssetServer::serve(std::string_view path) const {
    const AssetEntry* entry = resolve_asset(m_table, path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    auto body = decompress(*entry);
    if (!body) {
        return std::nullopt;
    }
    // The type follows the file found, not the path requested: a route such as "/settings" that
    // falls back to "index.html" is served as text/html with the policy.
    const std::string_view type = content_type_for(entry->path);
    const bool page = type == "text/html";
    return AssetResponse{std::move(*body), std::string(type), page ? m_policy : std::string{}};
}

std::optional<std::string_view> request_path_of(std::string_view url, std::string_view host) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme_end + 3);
    const auto path_start = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, path_start);
    if (authority != host) {
        return std::nullopt;
    }
    // An empty path is still a match, and resolve_asset maps it to "index.html".
    if (path_start == std::string_view::npos) {
        return std::string_view{};
    }
    rest = rest.substr(path_start);
    return rest.substr(0, rest.find_first_of("?#"));
}

} // namespace tavrix::shell
