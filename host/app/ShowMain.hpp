#pragma once

#include "shell/Application.hpp"

namespace tavrix::app {

// Brings the window `main` back: show, un-minimise, focus, each attempted even when the one
// before failed. Does nothing when there is no such window.
void show_main(shell::Application& app);

} // namespace tavrix::app
