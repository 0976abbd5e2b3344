/*
 * Registers the commands of the "push" service and answers each call with a rejection. The start
 * hook and the handlers share one PushState, kept alive by the shared pointer each lambda copies.
 * Until the hook has stored the application, a call is refused as not running; after that, as
 * unsupported.
 */
#include "plugins/push/PushService.hpp"

#include "shell/Application.hpp"

namespace tavrix::plugins {

namespace {

struct PushState {
    shell::Application* app = nullptr;
};

} // namespace

std::string push_error_text(const PushError& error) {
    switch (error.kind) {
    case PushErrorKind::UnsupportedNative:
        return "push registration is not available on this platform";
    case PushErrorKind::Native:
        return error.message;
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is left out above.
    return error.message;
}

std::unique_ptr<shell::Service> make_push_service() {
    auto state = std::make_shared<PushState>();
    auto service = std::make_unique<shell::Service>("push");
    service->on_start([state](shell::Application& app) -> shell::Result<void> {
        state->app = &app;
        return {};
    });
    for (const char* command : {"request_permission", "get_token", "take_pending_link"}) {
        service->command(
            command, {},
            [state](shell::CommandCall& /*call*/, const shell::Reply& reply) {
                if (state->app == nullptr) {
                    reply.reject("the push service is not running");
                    return;
                }
                reply.reject(push_error_text({PushErrorKind::UnsupportedNative, {}}));
            },
            shell::Execution::Worker);
    }
    return service;
}

} // namespace tavrix::plugins
