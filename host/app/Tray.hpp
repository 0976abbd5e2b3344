#pragma once

#include "shell/Application.hpp"
#include "shell/Result.hpp"

namespace tavrix::app {

// Builds the tray icon and its menu and attaches the close-request handler to the window
// `main`: closing hides the window, the tray brings it back, "Quit Tavrix" ends the process.
shell::Result<void> setup_tray(shell::Application& app);

} // namespace tavrix::app
