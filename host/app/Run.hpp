#pragma once

#include "shell/Application.hpp"

#include <functional>

namespace tavrix::app {

struct RunOptions {
    // Run after the setup step; the test build uses it to attach its control channel.
    std::function<void(shell::Application&)> on_ready;
};

// Builds and runs the application; returns when the event loop ends.
int run(int argc, char** argv, const RunOptions& options = {});

} // namespace tavrix::app
