#pragma once

#include "RestartTarget.hpp"
#include "Updater.hpp"
#include "shell/bridge/Service.hpp"

#include <filesystem>
#include <memory>

namespace tavrix::updater {

struct UpdaterServiceConfig {
    UpdaterSettings settings;
    // The running executable; the installation it belongs to is the one updates replace.
    std::filesystem::path running_executable;
    InstallLayout layout;
};

// The "updater" bridge service: check (update record as a resource), download (verified bundle
// kept on the host side), install (only a bundle this service downloaded and verified), and
// download_and_install. Progress goes to the `onEvent` channel.
std::unique_ptr<shell::Service> make_updater_service(UpdaterServiceConfig config,
                                                     std::shared_ptr<RestartTarget> restart);

} // namespace tavrix::updater
