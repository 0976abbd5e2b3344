#pragma once

#include <string_view>

namespace tavrix::app {

// The capability file of the window `main` (generated from capabilities/main.json).
std::string_view main_capability();

} // namespace tavrix::app
