#pragma once

#include "shell/assets/AssetTable.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::shell {

struct AssetResponse {
    std::string body;
    std::string content_type;
};

// Answers requests of the application origin from the embedded table.
class AssetServer {
public:
    explicit AssetServer(AssetTable table) : m_table(table) {}

    // `path` is the raw (still percent-encoded) path of the request URL. nullopt means
    // "not found".
    [[nodiscard]] std::optional<AssetResponse> serve(std::string_view path) const;
    [[nodiscard]] const AssetTable& table() const { return m_table; }

private:
    AssetTable m_table;
};

// The path part of a URL of the form "scheme://host/path?query#fragment" when its host is
// `host`; nullopt for any other host.
std::optional<std::string_view> request_path_of(std::string_view url, std::string_view host);

} // namespace tavrix::shell
