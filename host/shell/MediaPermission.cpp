/*
 * Decides whether a page may capture audio by comparing its normalised origin with the
 * application's, then consulting a stored answer. The constructor reads the store once; from then
 * on decide() works from memory alone, and remember() updates memory before the file. Camera
 * requests and foreign origins are refused before the stored answer is looked at.
 */
#include "shell/MediaPermission.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace tavrix::shell {

namespace {

constexpr std::string_view granted_text = "granted";
constexpr std::string_view denied_text = "denied";

std::string lower(std::string_view text) {
    std::string out{text};
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A missing or empty file, or a first line that is not exactly one of the two words, counts as no
// answer, so decide() returns Ask.
std::optional<MediaAnswer> read_answer(const std::filesystem::path& store) {
    std::ifstream in(store);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    if (line == granted_text) {
        return MediaAnswer::Granted;
    }
    if (line == denied_text) {
        return MediaAnswer::Denied;
    }
    return std::nullopt;
}

} // namespace

std::string origin_of(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    const std::string_view scheme = url.substr(0, colon);
    const bool scheme_ok = std::ranges::all_of(scheme, [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
    });
    if (!scheme_ok || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
        return {};
    }
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // User information never belongs to the origin, and "a@b" must not pass for host "a".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        return {};
    }
    return lower(scheme) + "://" + lower(authority);
}

MediaPermission::MediaPermission(const std::string& app_origin, std::filesystem::path store)
    : m_app_origin(lower(app_origin)), m_store(std::move(store)), m_answer(read_answer(m_store)) {}

MediaDecision MediaPermission::decide(std::string_view page_url, bool wants_video) const {
    // The empty check matters because origin_of returns an empty string for URLs such as "data:",
    // which would otherwise equal an empty application origin.
    if (wants_video || m_app_origin.empty() || origin_of(page_url) != m_app_origin) {
        return MediaDecision::Deny;
    }
    if (!m_answer) {
        return MediaDecision::Ask;
    }
    return *m_answer == MediaAnswer::Granted ? MediaDecision::Allow : MediaDecision::Deny;
}

void MediaPermission::remember(MediaAnswer answer) {
    m_answer = answer;
    std::error_code error;
    std::filesystem::create_directories(m_store.parent_path(), error);
    // Written beside and renamed over, so a crash never leaves half an answer.
    std::filesystem::path temporary = m_store;
    temporary += ".tmp";
    {
        // The inner scope closes the stream before the file is renamed.
        std::ofstream out(temporary, std::ios::trunc);
        out << (answer == MediaAnswer::Granted ? granted_text : denied_text) << '\n';
        if (!out) {
            return;
        }
    }
    std::filesystem::rename(temporary, m_store, error);
    if (error) {
        std::filesystem::remove(temporary, error);
    }
}

} // namespace tavrix::shell
