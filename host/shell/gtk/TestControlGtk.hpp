#pragma once

#include "shell/Application.hpp"

namespace tavrix::shell::gtk {

// Test builds only: a line-based JSON control channel on the Unix socket named by the
// environment variable TAVRIX_TEST_CONTROL, through which integration tests drive the page and
// read the window's state. The release executable does not contain it.
void install_test_control(Application& app);

} // namespace tavrix::shell::gtk
