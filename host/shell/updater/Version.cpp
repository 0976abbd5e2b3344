/*
 * Parses, prints and orders semantic versions. Parsing peels the text from the right, first the
 * build part after '+', then the pre-release part after '-', and what remains must be three
 * numbers. One malformed piece makes the whole result empty. Ordering relies on what parsing
 * enforces: numeric identifiers carry no leading zeros, so a Version filled in by hand must keep
 * that rule too.
 */
#include "Version.hpp"

#include <algorithm>
#include <charconv>

namespace tavrix::updater {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    // Leading zeros are not allowed in numeric parts ("01" is not a version number).
    if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A value past 64 bits, such as 18446744073709551616, sets an error here and is refused
    // instead of wrapping.
    if (ec != std::errc{} || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// callers' checks then refuse them. The views point into the caller's text and must not outlive
// it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) {
            return parts;
        }
        start = pos + 1;
    }
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const bool a_num = is_digits(a);
    const bool b_num = is_digits(b);
    if (a_num && b_num) {
        // Compare as numbers of any length without overflow: longer is larger (no leading
        // zeros), equal lengths compare as text.
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
        return a.compare(b) <=> 0;
    }
    if (a_num != b_num) {
        // A numeric identifier ranks below one with letters: 1.0.0-9 comes before 1.0.0-rc.
        return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

} // namespace

std::string Version::to_string() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < prerelease.size(); ++i) {
        out += (i == 0 ? "-" : ".") + prerelease[i];
    }
    if (!build.empty()) {
        out += "+" + build;
    }
    return out;
}

std::optional<Version> parse_version(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
        text.remove_prefix(1);
    }
    Version v;
    // Build metadata goes first because it may itself contain '-': in "1.2.3+a-b" the dash does
    // not start a pre-release. A second '+' stays in the build text and fails the identifier
    // check.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto build = text.substr(plus + 1);
        for (auto part : split(build, '.')) {
            if (!is_identifier(part)) {
                return std::nullopt;
            }
        }
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto part : split(text.substr(dash + 1), '.')) {
            // "rc.01" is refused while "rc.0" and "rc.01a" pass; compare_identifiers needs this to
            // rank digits by length.
            if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0')) {
                return std::nullopt;
            }
            v.prerelease.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) {
        return std::nullopt;
    }
    const auto major = parse_number(core[0]);
    const auto minor = parse_number(core[1]);
    const auto patch = parse_number(core[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) {
        return c;
    }
    if (auto c = a.minor <=> b.minor; c != 0) {
        return c;
    }
    if (auto c = a.patch <=> b.patch; c != 0) {
        return c;
    }
    if (a.prerelease.empty() && b.prerelease.empty()) {
        return std::strong_ordering::equal;
    }
    if (a.prerelease.empty() || b.prerelease.empty()) {
        return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    const auto n = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) {
            return c;
        }
    }
    // With all shared identifiers equal, the longer list wins: 1.0.0-rc ranks below 1.0.0-rc.1.
    return a.prerelease.size() <=> b.prerelease.size();
}

} // namespace tavrix::updater
