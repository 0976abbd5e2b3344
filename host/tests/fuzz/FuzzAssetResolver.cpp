// Any request path must resolve without crashing and only ever to an entry of the table.
#include "shell/assets/AssetResolver.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::array<tavrix::shell::AssetEntry, 4> entries{{
    {"_app/index.html", 0, 0, 0},
    {"_app/immutable/a.js", 0, 0, 0},
    {"about.html", 0, 0, 0},
    {"index.html", 0, 0, 0},
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tavrix::shell::AssetTable table(entries, nullptr, 0);
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto* entry = tavrix::shell::resolve_asset(table, path);
    if (entry == nullptr || entry < entries.data() || entry >= entries.data() + entries.size()) {
        std::abort();
    }
    return 0;
}
