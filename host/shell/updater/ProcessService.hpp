#pragma once

#include "RestartTarget.hpp"
#include "shell/bridge/Service.hpp"

#include <memory>

namespace tavrix::updater {

// The "process" bridge service. `restart` ends the application in order and then replaces the
// process with the restart target (the newly installed executable after an update); the new
// process claims the single-instance name once this one has let go of it. `exit` ends the
// application with `code`.
std::unique_ptr<shell::Service> make_process_service(const std::shared_ptr<RestartTarget>& restart);

} // namespace tavrix::updater
