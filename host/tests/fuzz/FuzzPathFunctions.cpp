// The path service's functions take any strings from the page. Besides not crashing, their
// results keep the properties callers rely on: normal forms are stable and free of empty, "."
// and (for absolute paths) ".." segments, resolving always gives an absolute normal path, and a
// path's directory and base name put back together name the same place.
#include "shell/services/PathFunctions.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace path = tavrix::shell::path;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool has_segment(std::string_view text, std::string_view segment) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('/', start), text.size());
        if (text.substr(start, end - start) == segment) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string without_trailing_slash(std::string text) {
    if (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes, as a list of strings from the page.
    std::vector<std::string> parts;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    parts.push_back(current);

    for (const auto& part : parts) {
        const std::string normal = path::normalize(part);
        require(!normal.empty());
        require(path::normalize(normal) == normal);
        require(path::is_absolute(normal) == path::is_absolute(part));
        require(normal.find("//") == std::string::npos);
        const std::string trimmed = without_trailing_slash(normal);
        require(trimmed == "." || !has_segment(trimmed, "."));
        if (path::is_absolute(normal)) {
            require(!has_segment(trimmed, ".."));
        }
        (void)path::dirname(part);
        (void)path::extname(part);
        (void)path::basename(part, path::extname(part));
        const std::string base = path::basename(trimmed);
        if (trimmed != "/" && trimmed != "." && !base.empty() && base != "..") {
            require(path::normalize(path::dirname(trimmed) + "/" + base) == trimmed);
        }
    }
    const std::string joined = path::join(parts);
    require(path::normalize(joined) == joined);
    const std::string resolved = path::resolve(parts, "/home/agent");
    require(path::is_absolute(resolved));
    require(path::normalize(resolved) == resolved);
    return 0;
}
