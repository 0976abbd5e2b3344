#pragma once

#include <string>
#include <vector>

namespace tavrix::shell {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct WindowConfig {
    std::string label;
    std::string title;
    // Path of the entry page on the application origin.
    std::string url = "index.html";
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool visible = true;
};

// Everything the shell is built from; the application compiles it in.
struct AppConfig {
    AppIdentity identity;
    // The custom scheme serving the embedded interface at "<scheme>://localhost/".
    std::string asset_scheme;
    std::vector<WindowConfig> windows;
    // Name of the file of the embedded table used as the window and tray icon.
    std::string icon_asset;
};

} // namespace tavrix::shell
