#include "shell/assets/AssetServer.hpp"

#include "shell/assets/AssetResolver.hpp"
#include "shell/assets/ContentType.hpp"

#include <brotli/decode.h>

namespace tavrix::shell {

std::optional<AssetResponse> AssetServer::serve(std::string_view path) const {
    const AssetEntry* entry = resolve_asset(m_table, path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    const auto compressed = m_table.compressed(*entry);
    std::string body(entry->size, '\0');
    std::size_t decoded_size = body.size();
    if (compressed.empty() ||
        BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded_size,
                                reinterpret_cast<uint8_t*>(body.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != entry->size) {
        return std::nullopt;
    }
    return AssetResponse{std::move(body), std::string(content_type_for(entry->path))};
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
    if (path_start == std::string_view::npos) {
        return std::string_view{};
    }
    rest = rest.substr(path_start);
    return rest.substr(0, rest.find_first_of("?#"));
}

} // namespace tavrix::shell
