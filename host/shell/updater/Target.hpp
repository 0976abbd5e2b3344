#pragma once

#include <string_view>

namespace tavrix::updater {

// The name under which a release manifest lists the bundle for the running build: the operating
// system and the processor, joined by "-".
constexpr std::string_view current_target() {
#if defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__APPLE__) && defined(__x86_64__)
    return "darwin-x86_64";
#elif defined(__APPLE__) && defined(__aarch64__)
    return "darwin-aarch64";
#else
#error "No update target name is defined for this platform"
#endif
}

} // namespace tavrix::updater
