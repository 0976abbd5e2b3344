#pragma once

#include "shell/bridge/Service.hpp"

#include <memory>
#include <string_view>

namespace tavrix::plugins {

// "web-auth": the native sign-in sheet, which this desktop does not have. Well-formed calls are
// refused with the service's own error; malformed ones never reach it.
enum class WebAuthError { UnsupportedNative };

std::string_view web_auth_error_text(WebAuthError error);
std::unique_ptr<shell::Service> make_web_auth_service();
std::string_view web_auth_permissions();

} // namespace tavrix::plugins
