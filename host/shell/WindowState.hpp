#pragma once

#include <string>

namespace tavrix::shell {

struct Size {
    int width = 0;
    int height = 0;
};

struct Position {
    int x = 0;
    int y = 0;
};

// What the page may learn about a window (the window queries of the bridge).
struct WindowState {
    std::string title;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = false;
    bool decorated = true;
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool always_on_top = false;
    bool enabled = true;
    Size inner_size;
    Size outer_size;
    Position inner_position;
    Position outer_position;
    double scale_factor = 1.0;
    std::string theme = "light";
};

} // namespace tavrix::shell
