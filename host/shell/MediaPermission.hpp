#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::shell {

enum class MediaAnswer { Granted, Denied };

enum class MediaDecision { Allow, Deny, Ask };

// "scheme://host[:port]" of an absolute URL, scheme and host lower-cased; empty when the URL has
// no authority (data:, about:blank, garbage).
[[nodiscard]] std::string origin_of(std::string_view url);

// Who may use the microphone: only pages of the application's own origin, and only after the user
// said yes once. The answer is remembered in one small file under the host's data directory.
class MediaPermission {
  public:
    MediaPermission(const std::string& app_origin, std::filesystem::path store);

    // What to do with a request from the page at `page_url`; `wants_video` marks a camera request,
    // which the application never makes.
    [[nodiscard]] MediaDecision decide(std::string_view page_url, bool wants_video) const;

    [[nodiscard]] std::optional<MediaAnswer> remembered() const { return m_answer; }

    // Keeps the user's answer; a failed write leaves it remembered for this run only.
    void remember(MediaAnswer answer);

  private:
    std::string m_app_origin;
    std::filesystem::path m_store;
    std::optional<MediaAnswer> m_answer;
};

} // namespace tavrix::shell
