#pragma once

#include "shell/bridge/Service.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tavrix::plugins {

// "push": remote notifications, which this desktop does not offer. Every command is refused.
enum class PushErrorKind { UnsupportedNative, Native };

struct PushError {
    PushErrorKind kind = PushErrorKind::UnsupportedNative;
    // The facility's own message, for `Native`.
    std::string message;
};

std::string push_error_text(const PushError& error);
std::unique_ptr<shell::Service> make_push_service();
std::string_view push_permissions();

} // namespace tavrix::plugins
