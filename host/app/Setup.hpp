#pragma once

#include "shell/Application.hpp"
#include "shell/Result.hpp"

namespace tavrix::app {

// The setup step, run once when the application is ready and its window exists.
shell::Result<void> setup(shell::Application& app);

} // namespace tavrix::app
