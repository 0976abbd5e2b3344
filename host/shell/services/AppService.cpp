/*
 * Builds the "app" service, whose commands tell the page about the application: its identity from
 * the configuration, how it is packaged from the environment, and fixed facts about the shell. The
 * handlers take no arguments, answer at once and change nothing.
 */
#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

#include <cstdlib>

namespace tavrix::shell {

std::unique_ptr<Service> make_app_service() {
    auto service = std::make_unique<Service>("app");
    service
        ->simple("version", {},
                 [](CommandCall& call) -> Result<nlohmann::json> {
                     return call.app.config().identity.version;
                 })
        .simple("name", {},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return call.app.config().identity.product_name;
                })
        .simple("identifier", {},
                [](CommandCall& call) -> Result<nlohmann::json> {
                    return call.app.config().identity.identifier;
                })
        .simple("bundle_type", {},
                [](CommandCall& /*call*/) -> Result<nlohmann::json> {
                    // Only an AppImage says what it is; a build or package install is unknown.
                    if (std::getenv("APPIMAGE") != nullptr) {
                        // The AppImage runtime sets the variable to the path of the image, so its
                        // presence is enough and the value is not read.
                        return "appimage";
                    }
                    // Becomes JSON null: an unknown bundle type is a successful answer, not an
                    // error.
                    return nullptr;
                })
        .simple("shell_version", {},
                [](CommandCall& /*call*/) -> Result<nlohmann::json> { return shell_version; })
        .simple("supports_multiple_windows", {},
                [](CommandCall& /*call*/) -> Result<nlohmann::json> { return true; })
        .with_listeners();
    return service;
}

} // namespace tavrix::shell
