#include "app/Configuration.hpp"

#include "app/BuildSettings.hpp"

namespace tavrix::app {

shell::AppConfig configuration() {
    shell::AppConfig config;
    config.identity = {build::product_name, build::version, build::identifier};
    // The identifier doubles as the URL scheme of the embedded interface and of deep links.
    config.asset_scheme = build::identifier;
    config.icon_asset = "tavrix.svg";
    shell::WindowConfig window;
    window.label = main_window_label;
    window.title = "Tavrix";
    window.url = "index.html";
    window.width = 1440;
    window.height = 900;
    window.min_width = 900;
    window.min_height = 600;
    window.visible = true;
    config.windows.push_back(window);
    return config;
}

} // namespace tavrix::app
