#pragma once

#include "shell/Config.hpp"
#include "shell/assets/AssetTable.hpp"

namespace tavrix::app {

// The label every part of the host uses to find the one window.
inline constexpr const char* main_window_label = "main";

// The application's compiled configuration: identity, the window `main`, the URL scheme.
shell::AppConfig configuration();

// The embedded interface (generated at build time from the interface's build output).
shell::AssetTable embedded_assets();

} // namespace tavrix::app
