#include "app/Run.hpp"

#include "app/BuildSettings.hpp"
#include "app/Capabilities.hpp"
#include "app/Configuration.hpp"
#include "app/Setup.hpp"
#include "app/ShowMain.hpp"
#include "plugins/push/PushService.hpp"
#include "plugins/web-auth/WebAuthService.hpp"
#include "shell/ApplicationBuilder.hpp"
#include "shell/gtk/GtkBackend.hpp"
#include "shell/services/ShellServices.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <utility>

namespace tavrix::app {

int run(int argc, char** argv, const RunOptions& options) {
    auto config = configuration();
    if (options.version) {
        config.identity.version = *options.version;
    }
    // Answered without a display or a session bus, so scripts can ask an installed copy.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << config.identity.product_name << ' ' << config.identity.version << '\n';
        return EXIT_SUCCESS;
    }
    shell::ApplicationBuilder builder;
    // The bridge services, initialised in this order when the application is built.
    builder.service(shell::make_opener_service());
    builder.service(plugins::make_web_auth_service());
    builder.service(shell::make_deep_link_service());
    builder.service(plugins::make_push_service());
    builder.service(shell::make_notification_service());
    builder.service(shell::make_dialog_service());
    builder.capability(main_capability())
        .manifest(plugins::web_auth_permissions())
        .manifest(plugins::push_permissions());
    UpdateSource updates{build::update_base_url, build::update_public_key};
    if (options.update_base_url) {
        updates.base_url = *options.update_base_url;
    }
    if (options.update_public_key) {
        updates.public_key = *options.update_public_key;
    }
    builder.setup([updates](shell::Application& app) { return setup(app, updates); });

    auto app =
        builder.build(std::move(config), embedded_assets(), shell::gtk::make_platform(argc, argv));
    if (!app) {
        std::cerr << "error while building the application: " << app.error().message << '\n';
        std::exit(EXIT_FAILURE);
    }
    if (options.on_ready) {
        (*app)->add_ready_hook(options.on_ready);
    }
    return (*app)->run([](shell::Application& running, const shell::RunEvent& event) {
        // A second launch, with or without URLs (the sign-in callback comes back this way):
        // the deep-link service has delivered them; bring the window to the user.
        if (std::holds_alternative<shell::ReopenEvent>(event) ||
            std::holds_alternative<shell::OpenUrlsEvent>(event)) {
            show_main(running);
        }
    });
}

} // namespace tavrix::app
