#pragma once

#include "shell/Application.hpp"
#include "shell/Result.hpp"

#include <string>

namespace tavrix::app {

// Where updates come from and the key their signatures are checked against.
struct UpdateSource {
    std::string base_url;
    std::string public_key; // Base64 of a minisign public-key file
};

// The setup step, run once when the application is ready and its window exists.
shell::Result<void> setup(shell::Application& app, const UpdateSource& updates);

} // namespace tavrix::app
