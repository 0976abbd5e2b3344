#pragma once

#include "shell/Platform.hpp"

#include <chrono>

namespace tavrix::shell::gtk {

// How long an orderly shutdown after a termination signal may take before the process ends
// regardless.
inline constexpr std::chrono::milliseconds termination_grace{10000};

// SIGTERM, SIGINT and SIGHUP (the session ending, `kill`, a package upgrade, Ctrl+C) end the
// application through the main loop like Quit: services see the exit, transfers stop, windows
// and the web view are torn down and destructors run. The exit code is 128 plus the signal's
// number. Should the shutdown not finish within `termination_grace` of the signal's arrival (even
// with the main loop stuck), the process ends anyway; a second signal ends it at once. Call on the
// main thread before the loop runs.
void watch_termination_signals(Platform& platform,
                               std::chrono::milliseconds grace = termination_grace);

} // namespace tavrix::shell::gtk
