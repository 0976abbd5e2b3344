// The test build of the executable: the application plus the test-only control channel.
#include "app/Run.hpp"
#include "shell/gtk/TestControlGtk.hpp"

int main(int argc, char** argv) {
    tavrix::app::RunOptions options;
    options.on_ready = [](tavrix::shell::Application& app) {
        tavrix::shell::gtk::install_test_control(app);
    };
    return tavrix::app::run(argc, argv, options);
}
