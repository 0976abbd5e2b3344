#pragma once

#include "shell/bridge/Service.hpp"

#include <memory>
#include <string_view>

namespace tavrix::shell {

// The shell's published services. The builder registers the core ones; the application
// registers the others in its own order.
std::unique_ptr<Service> make_app_service();
std::unique_ptr<Service> make_event_service();
std::unique_ptr<Service> make_resources_service();
std::unique_ptr<Service> make_path_service();
std::unique_ptr<Service> make_window_service();
std::unique_ptr<Service> make_webview_service();
// Services whose every command has no implementation on this platform (image, menu, tray).
std::unique_ptr<Service> make_unsupported_service(std::string_view name,
                                                  std::initializer_list<const char*> commands);
std::unique_ptr<Service> make_opener_service();
std::unique_ptr<Service> make_deep_link_service();
std::unique_ptr<Service> make_notification_service();
std::unique_ptr<Service> make_dialog_service();

// The shell services' permission manifests (generated from permissions.json).
std::string_view shell_permission_manifests();

// The shell's own version, answered by "plugin:app|shell_version".
inline constexpr const char* shell_version = "0.1.0";

} // namespace tavrix::shell
