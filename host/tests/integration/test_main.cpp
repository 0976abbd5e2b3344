// The test build of the executable: the application plus the test-only control channel.
#include "app/Run.hpp"
#include "shell/gtk/TestControlGtk.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::optional<std::string> from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    tavrix::app::RunOptions options;
    options.on_ready = [](tavrix::shell::Application& app) {
        tavrix::shell::gtk::install_test_control(app);
    };
    // Update tests serve releases from a loopback server of their own, signed with a key made
    // when they run; only the test build takes either from its environment.
    options.update_base_url = from_environment("TAVRIX_TEST_UPDATE_BASE_URL");
    options.update_public_key = from_environment("TAVRIX_TEST_UPDATE_PUBLIC_KEY");
#ifdef TAVRIX_TEST_VERSION
    // The build that stands in for the next release: same code, a newer version.
    options.version = TAVRIX_TEST_VERSION;
#endif
    return tavrix::app::run(argc, argv, options);
}
