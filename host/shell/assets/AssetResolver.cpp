#include "shell/assets/AssetResolver.hpp"

#include "shell/assets/PercentDecode.hpp"

#include <string>

namespace tavrix::shell {

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path) {
    if (request_path.ends_with('/')) {
        request_path.remove_suffix(1);
    }
    std::string path = percent_decode(request_path);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    // Lookups are exact matches against the table's keys, so ".." or NUL bytes can only ever
    // fail to match: nothing outside the table is reachable.
    if (const auto* entry = table.find(path)) {
        return entry;
    }
    if (const auto* entry = table.find(path + ".html")) {
        return entry;
    }
    if (const auto* entry = table.find(path + "/index.html")) {
        return entry;
    }
    return table.find("index.html");
}

} // namespace tavrix::shell
