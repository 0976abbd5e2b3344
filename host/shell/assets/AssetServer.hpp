#pragma once

#include "shell/assets/AssetTable.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::shell {

struct AssetResponse {
    std::string body;
    std::string content_type;
    // The Content-Security-Policy header of a page; empty for other files.
    std::string content_security_policy;
};

// The file, beside the entry page, in which the interface's build leaves the policy its pages
// are served with.
inline constexpr std::string_view policy_file = "content-security-policy.txt";

// Answers requests of the application origin from the embedded table.
class AssetServer {
  public:
    explicit AssetServer(AssetTable table);

    // `path` is the raw (still percent-encoded) path of the request URL. nullopt means
    // "not found".
    [[nodiscard]] std::optional<AssetResponse> serve(std::string_view path) const;
    [[nodiscard]] const AssetTable& table() const { return m_table; }
    // The policy pages are served with (from the build); empty when the build left none.
    [[nodiscard]] const std::string& content_security_policy() const { return m_policy; }

  private:
    [[nodiscard]] std::optional<std::string> decompress(const AssetEntry& entry) const;

    AssetTable m_table;
    std::string m_policy;
};

// The path part of a URL of the form "scheme://host/path?query#fragment" when its host is
// `host`; nullopt for any other host.
std::optional<std::string_view> request_path_of(std::string_view url, std::string_view host);

} // namespace tavrix::shell
