/*
 * Turns the JSON text of a page call into an `Invocation` or a reason for refusal.
 * `decode_message` checks the shape from the outside in: JSON object, command name, then
 * arguments. The result's `invocation` is filled only after the last check, so a caller never sees
 * a half-decoded call.
 */
#include "shell/bridge/MessageDecoder.hpp"

#include <algorithm>

namespace tavrix::shell {

namespace {

constexpr std::size_t max_name_length = 128;

// Dashes are allowed in service names but not in command names. Since "|" is not accepted in
// either, a name with a second bar fails here.
bool valid_part(std::string_view part, bool allow_dash) {
    if (part.empty() || part.size() > max_name_length) {
        return false;
    }
    return std::ranges::all_of(part, [allow_dash](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || (allow_dash && c == '-');
    });
}

} // namespace

bool split_command_name(std::string_view name, std::string& service, std::string& command) {
    constexpr std::string_view prefix = "plugin:";
    if (!name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) {
        return false;
    }
    const std::string_view service_part = name.substr(0, bar);
    const std::string_view command_part = name.substr(bar + 1);
    if (!valid_part(service_part, true) || !valid_part(command_part, false)) {
        return false;
    }
    // The outputs are written only after both parts pass, so a false return leaves the caller's
    // strings untouched.
    service = service_part;
    command = command_part;
    return true;
}

DecodedMessage decode_message(std::string_view text) {
    DecodedMessage result;
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        result.error = "malformed bridge message";
        return result;
    }
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        result.error = "malformed bridge message: no command name";
        return result;
    }
    Invocation invocation;
    if (!split_command_name(cmd->get_ref<const std::string&>(), invocation.service,
                            invocation.command)) {
        result.error = "unknown command name form: expected plugin:{service}|{command}";
        return result;
    }
    const auto args = message.find("args");
    // Absent or null arguments keep the default empty object, so later code can look up keys
    // without a separate case.
    if (args != message.end() && !args->is_null()) {
        if (!args->is_object()) {
            result.error = "command arguments must be an object";
            return result;
        }
        invocation.args = *args;
    }
    result.invocation = std::move(invocation);
    return result;
}

} // namespace tavrix::shell
