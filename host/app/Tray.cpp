#include "app/Tray.hpp"

#include "app/Configuration.hpp"
#include "app/ShowMain.hpp"

namespace tavrix::app {

shell::Result<void> setup_tray(shell::Application& app) {
    shell::TrayConfig config;
    config.id = "main";
    config.tooltip = "Tavrix";
    config.icon_name = app.config().identity.identifier;
    if (auto icon = app.assets().serve("/" + app.config().icon_asset);
        icon && icon->content_type.starts_with("image/")) {
        config.icon_image = std::move(icon->body);
    }
    config.menu = {{"open", "Open Tavrix"}, {"quit", "Quit Tavrix"}};
    config.menu_on_left_click = false;

    auto tray = app.platform().create_tray(config);
    if (!tray) {
        return std::unexpected(tray.error());
    }
    shell::Tray& installed = app.add_tray(std::move(*tray));
    installed.on_menu_event([&app](const std::string& id) {
        if (id == "open") {
            show_main(app);
        } else if (id == "quit") {
            app.exit(0);
        }
    });
    installed.on_tray_event([&app](const shell::TrayEvent& event) {
        if (event.kind == shell::TrayEvent::Kind::Click &&
            event.button == shell::MouseButton::Left && event.state == shell::ButtonState::Up) {
            show_main(app);
        }
    });

    if (shell::Window* window = app.window(main_window_label)) {
        window->on_close_requested(
            [&installed](shell::Window& closing, shell::CloseRequest& request) {
                // The window is never destroyed: the page keeps running while it is out of the way.
                request.prevent();
                if (installed.shown()) {
                    (void)closing.hide();
                } else {
                    // No tray to bring a hidden window back from (a desktop without a status area):
                    // minimising keeps it in the task switcher instead of leaving an invisible
                    // process.
                    (void)closing.minimize();
                }
            });
    }
    return {};
}

} // namespace tavrix::app
