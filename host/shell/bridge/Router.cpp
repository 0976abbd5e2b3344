/*
 * Takes a raw page message through a chain of checks and turns it into a call ready to run, or
 * into the error text for the page. Registered services are owned here and found by a linear
 * search on their name, both when adding and when routing.
 */
#include "shell/bridge/Router.hpp"

#include "shell/bridge/MessageDecoder.hpp"

namespace tavrix::shell {

Result<void> Router::add(std::unique_ptr<Service> service) {
    if (service == nullptr) {
        return fail("no service");
    }
    // Lookup returns the first match, so a second service of the same name could never be reached.
    if (this->service(service->name()) != nullptr) {
        return fail("the service " + service->name() + " is registered twice");
    }
    m_services.push_back(std::move(service));
    return {};
}

const Service* Router::service(std::string_view name) const {
    for (const auto& service : m_services) {
        if (service->name() == name) {
            return service.get();
        }
    }
    return nullptr;
}

std::expected<RoutedCall, std::string>
Router::route(std::string_view window, std::string_view page_url, std::string_view message) const {
    if (origin_of(page_url) != m_origin) {
        return std::unexpected(
            std::string("bridge calls are accepted only from the application's own origin"));
    }
    DecodedMessage decoded = decode_message(message);
    if (!decoded.invocation) {
        return std::unexpected(decoded.error);
    }
    Invocation& invocation = *decoded.invocation;
    const std::string full_name = "plugin:" + invocation.service + "|" + invocation.command;
    // Permission comes before existence, so a window without the permission gets the same refusal
    // whether or not the command exists.
    if (!m_permissions.allows(window, invocation.service, invocation.command)) {
        return std::unexpected(full_name + " not allowed on window \"" + std::string(window) +
                               "\"");
    }
    const Service* target = service(invocation.service);
    const Command* command = target == nullptr ? nullptr : target->find(invocation.command);
    if (command == nullptr) {
        return std::unexpected("unknown command " + full_name);
    }
    if (auto error = check_args(invocation.command, invocation.args, command->params)) {
        return std::unexpected(*error);
    }
    // Both pointers lead into objects this router owns, so the result must not outlive it.
    return RoutedCall{target, command, std::move(invocation)};
}

} // namespace tavrix::shell
