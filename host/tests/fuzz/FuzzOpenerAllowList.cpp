// The opener's allow-list: URLs are matched against the window's patterns, where "*" is any run
// of characters. The matcher is checked against a plain dynamic-programming reference, and the
// granted list (mailto, tel, http and https) against what it is meant to let through.
#include "shell/bridge/GlobMatch.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

bool reference_match(std::string_view pattern, std::string_view text) {
    // matched[j]: pattern[0, i) matches text[0, j).
    std::vector<char> matched(text.size() + 1, 0);
    matched[0] = 1;
    for (const char p : pattern) {
        std::vector<char> next(text.size() + 1, 0);
        if (p == '*') {
            char any = 0;
            for (std::size_t j = 0; j <= text.size(); ++j) {
                any = static_cast<char>(any | matched[j]);
                next[j] = any;
            }
        } else {
            for (std::size_t j = 1; j <= text.size(); ++j) {
                next[j] = static_cast<char>(matched[j - 1] && text[j - 1] == p);
            }
        }
        matched.swap(next);
    }
    return matched[text.size()] != 0;
}

constexpr std::array<std::string_view, 4> granted = {"mailto:*", "tel:*", "http://*", "https://*"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // "pattern\0text" checks the matcher itself; anything else is a URL the page asks to open.
    if (const auto split = input.find('\0'); split != std::string_view::npos) {
        const auto pattern = input.substr(0, split);
        const auto text = input.substr(split + 1);
        if (pattern.size() <= 256 && text.size() <= 1024 &&
            tavrix::shell::glob_match(pattern, text) != reference_match(pattern, text)) {
            std::abort();
        }
        return 0;
    }
    bool allowed = false;
    for (const auto pattern : granted) {
        allowed = allowed || tavrix::shell::glob_match(pattern, input);
    }
    const bool expected = input.starts_with("mailto:") || input.starts_with("tel:") ||
                          input.starts_with("http://") || input.starts_with("https://");
    if (allowed != expected) {
        std::abort();
    }
    return 0;
}
