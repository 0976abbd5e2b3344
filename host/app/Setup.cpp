#include "app/Setup.hpp"

namespace tavrix::app {

shell::Result<void> setup(shell::Application& /*app*/) {
    // 1. Tray and the close-request handler of the window `main`.
    // 2. The update service.
    // 3. The process service (restart and exit, used after an update is installed).
    // These services are registered here, on the running application, so their commands exist
    // only once the window does.
    return {};
}

} // namespace tavrix::app
