/*
 * These are textual checks on archive names and link targets that never touch the file system.
 * Both functions cut their input at slashes and judge it part by part: one turns a member name
 * into clean components, the other takes such components as a link's position and follows the
 * target's depth from there.
 */
#include "BundlePath.hpp"

namespace tavrix::updater {
namespace {

// Leading, trailing and doubled slashes yield empty parts, and empty text yields one empty part,
// so callers must skip them. The views point into the caller's text.
std::vector<std::string_view> split_path(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto slash = text.find('/');
        parts.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(slash + 1);
    }
}

} // namespace

Result<std::vector<std::string>> member_components(std::string_view name) {
    if (name.starts_with('/')) {
        return fail("The update bundle holds an absolute path (" + std::string(name) +
                    "); refused");
    }
    std::vector<std::string> out;
    for (auto part : split_path(name)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            return fail("The update bundle holds a path that leaves its directory (" +
                        std::string(name) + "); refused");
        }
        out.emplace_back(part);
    }
    return out;
}

Result<void> check_link_target(const std::vector<std::string>& link, std::string_view target) {
    if (target.empty()) {
        return fail("The update bundle holds an empty link; refused");
    }
    if (target.starts_with('/')) {
        return fail("The update bundle holds a link to an absolute path (" + std::string(target) +
                    "); refused");
    }
    // Resolve from the directory that holds the link.
    std::size_t depth = link.empty() ? 0 : link.size() - 1;
    for (auto part : split_path(target)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // Tested at every step, not just at the end: a link at {"bin", "x"} starts at depth 1,
            // so "../lib" passes, while "../../bin/y" fails at its second ".." although it
            // descends again.
            if (depth == 0) {
                return fail("The update bundle holds a link that points outside it (" +
                            std::string(target) + "); refused");
            }
            --depth;
        } else {
            ++depth;
        }
    }
    return {};
}

} // namespace tavrix::updater
