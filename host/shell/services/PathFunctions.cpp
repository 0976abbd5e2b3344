#include "shell/services/PathFunctions.hpp"

#include <ranges>

namespace tavrix::shell::path {

namespace {

std::string_view trim_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
    if (path.empty()) {
        return ".";
    }
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == ".") {
            // skip
        } else if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += parts[i];
    }
    if (out.empty()) {
        return absolute ? "/" : ".";
    }
    if (trailing && out != "/") {
        out += '/';
    }
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += '/';
        }
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, const std::string& cwd) {
    std::string resolved;
    for (const auto& part : std::views::reverse(parts)) {
        if (part.empty()) {
            continue;
        }
        resolved = resolved.empty() ? part : part + "/" + resolved;
        if (is_absolute(part)) {
            break;
        }
    }
    if (!is_absolute(resolved)) {
        resolved = resolved.empty() ? cwd : cwd + "/" + resolved;
    }
    std::string out = normalize(resolved);
    if (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

std::string dirname(std::string_view path) {
    if (path.empty()) {
        return ".";
    }
    path = trim_trailing_slashes(path);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return std::string(trim_trailing_slashes(path.substr(0, slash)));
}

std::string basename(std::string_view path, std::string_view ext) {
    path = trim_trailing_slashes(path);
    if (path == "/") {
        return "";
    }
    const auto slash = path.rfind('/');
    std::string base(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) {
        base.resize(base.size() - ext.size());
    }
    return base;
}

std::string extname(std::string_view path) {
    const std::string base = basename(path);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return base.substr(dot);
}

} // namespace tavrix::shell::path
