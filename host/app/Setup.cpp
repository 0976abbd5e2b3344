#include "app/Setup.hpp"

#include "app/Tray.hpp"
#include "shell/gtk/HttpFetchGtk.hpp"
#include "shell/updater/ProcessService.hpp"
#include "shell/updater/RunningExecutable.hpp"
#include "shell/updater/UpdaterService.hpp"

#include <memory>
#include <string>

namespace tavrix::app {

shell::Result<void> setup(shell::Application& app, const UpdateSource& updates) {
    // 1. Tray and the close-request handler of the window `main`.
    if (auto tray = setup_tray(app); !tray) {
        return tray;
    }
    // 2. The update service and 3. the process service (restart and exit, used after an update
    // is installed) are registered here, on the running application, so that their commands
    // exist only once the window does.
    const auto executable = updater::running_executable();
    auto restart = std::make_shared<updater::RestartTarget>(executable);
    updater::UpdaterServiceConfig update_config;
    update_config.settings.endpoint = updates.base_url + "/downloads/desk/updater/latest.json";
    update_config.settings.public_key = updates.public_key;
    update_config.settings.current_version = app.config().identity.version;
    update_config.settings.http = shell::gtk::make_http_fetcher();
    update_config.running_executable = executable;
    if (auto added = app.add_service(updater::make_updater_service(update_config, restart));
        !added) {
        return added;
    }
    return app.add_service(updater::make_process_service(restart));
}

} // namespace tavrix::app
