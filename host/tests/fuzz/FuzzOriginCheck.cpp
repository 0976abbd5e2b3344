// The bridge accepts a call only when the page's address has the application's own origin. Any
// address that passes must really be on that origin: the origin itself, then nothing or a path,
// query or fragment. A look-alike host, port, user part or an origin inside a path never passes.
#include "shell/bridge/Router.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view origin = "tavrix://localhost";

bool really_same_origin(std::string_view url) {
    if (!url.starts_with(origin)) {
        return false;
    }
    const auto rest = url.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string found = tavrix::shell::Router::origin_of(input);
    if (found.size() > input.size() || !input.starts_with(found)) {
        std::abort();
    }
    if ((found == origin) != really_same_origin(input)) {
        std::abort();
    }
    // The same address behind the origin, as the fuzzer may not find it on its own.
    const std::string behind = std::string(origin) + std::string(input);
    if ((tavrix::shell::Router::origin_of(behind) == origin) != really_same_origin(behind)) {
        std::abort();
    }
    return 0;
}
