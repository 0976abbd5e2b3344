#pragma once

#include "shell/bridge/Invocation.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::shell {

struct DecodedMessage {
    std::optional<Invocation> invocation;
    // Why the message was refused, when `invocation` is empty.
    std::string error;
};

// Decodes the JSON text `{ "cmd": "plugin:{service}|{command}", "args": {...} }` posted by the
// page. Anything else is refused with a reason; no input makes it throw.
DecodedMessage decode_message(std::string_view text);

// Splits "plugin:{service}|{command}"; false when the name has another form.
bool split_command_name(std::string_view name, std::string& service, std::string& command);

} // namespace tavrix::shell
