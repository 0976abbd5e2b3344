#include "app/Run.hpp"

#ifdef TAVRIX_WITH_TEST_CONTROL
#include "shell/gtk/TestControlGtk.hpp"
#endif

int main(int argc, char** argv) {
    tavrix::app::RunOptions options;
#ifdef TAVRIX_WITH_TEST_CONTROL
    // Only in the releases the release tests build, so they can drive an installed copy.
    options.on_ready = [](tavrix::shell::Application& app) {
        tavrix::shell::gtk::install_test_control(app);
    };
#endif
    return tavrix::app::run(argc, argv, options);
}
