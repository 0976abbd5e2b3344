#include "app/ShowMain.hpp"

#include "app/Configuration.hpp"

namespace tavrix::app {

void show_main(shell::Application& app) {
    shell::Window* window = app.window(main_window_label);
    if (window == nullptr) {
        return;
    }
    // Fire-and-forget: a failed request must not keep the next one from being sent.
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
}

} // namespace tavrix::app
