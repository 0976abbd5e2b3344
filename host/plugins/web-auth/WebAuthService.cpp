#include "plugins/web-auth/WebAuthService.hpp"

#include "shell/Application.hpp"

namespace tavrix::plugins {

namespace {

// The service's state: a handle to the running application, made by its start-up hook.
struct WebAuthState {
    shell::Application* app = nullptr;
};

} // namespace

std::string_view web_auth_error_text(WebAuthError error) {
    switch (error) {
    case WebAuthError::UnsupportedNative:
        return "the native sign-in sheet is not available on this platform";
    }
    return "";
}

std::unique_ptr<shell::Service> make_web_auth_service() {
    auto state = std::make_shared<WebAuthState>();
    auto service = std::make_unique<shell::Service>("web-auth");
    service
        ->on_start([state](shell::Application& app) -> shell::Result<void> {
            state->app = &app;
            return {};
        })
        .command(
            "authenticate",
            {{"payload",
              shell::ParamType::Object,
              true,
              {{"url", shell::ParamType::String}, {"callbackScheme", shell::ParamType::String}}}},
            [state](shell::CommandCall& /*call*/, const shell::Reply& reply) {
                // The request is discarded: there is no sheet to show it in.
                if (state->app == nullptr) {
                    reply.reject("the web-auth service is not running");
                    return;
                }
                reply.reject(std::string(web_auth_error_text(WebAuthError::UnsupportedNative)));
            },
            shell::Execution::Worker);
    return service;
}

} // namespace tavrix::plugins
