#pragma once

#include "shell/Application.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrix::app {

struct RunOptions {
    // Run after the setup step; the test build uses it to attach its control channel.
    std::function<void(shell::Application&)> on_ready;
    // Test builds only, so that an update can be installed and restarted into under test; the
    // release executable never sets them and runs on its compiled settings.
    std::optional<std::string> version;
    std::optional<std::string> update_base_url;
    std::optional<std::string> update_public_key;
};

// Builds and runs the application; returns when the event loop ends.
int run(int argc, char** argv, const RunOptions& options = {});

} // namespace tavrix::app
