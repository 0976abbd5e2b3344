#pragma once

#include <string>
#include <string_view>

namespace tavrix::shell {

// The script injected at document start into pages of the application origin: the bridge
// object, the page notification object and the external-link interception.
std::string bridge_script(const std::string& window_label);

// The script's source as embedded at build time (generated).
std::string_view bridge_script_source();

} // namespace tavrix::shell
