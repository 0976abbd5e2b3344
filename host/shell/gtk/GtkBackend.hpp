#pragma once

#include "shell/Platform.hpp"

#include <memory>

namespace tavrix::shell::gtk {

// The Linux backend (GTK 3, WebKitGTK 4.1, GDBus). This header includes no toolkit header so the
// application can create the backend without depending on it.
std::unique_ptr<Platform> make_platform(int argc, char** argv);

} // namespace tavrix::shell::gtk
