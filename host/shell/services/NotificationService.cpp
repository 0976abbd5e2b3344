#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

namespace tavrix::shell {

// Linux has no per-application notification permission: the permission counts as granted while
// the desktop's notification service is reachable (running or activatable on the session bus)
// and as denied otherwise. Nothing here waits on the main loop for the service.
std::unique_ptr<Service> make_notification_service() {
    auto service = std::make_unique<Service>("notification");
    service
        ->command("is_permission_granted", {},
                  [](CommandCall& call, const Reply& reply) {
                      call.app.platform().notifications_available(
                          [reply](bool available) { reply.resolve(available); });
                  })
        .command("request_permission", {},
                 [](CommandCall& call, const Reply& reply) {
                     call.app.platform().notifications_available([reply](bool available) {
                         reply.resolve(available ? "granted" : "denied");
                     });
                 })
        .command("permission_state", {},
                 [](CommandCall& call, const Reply& reply) {
                     call.app.platform().notifications_available([reply](bool available) {
                         reply.resolve(available ? "granted" : "denied");
                     });
                 })
        .command("notify",
                 {{"options",
                   ParamType::Object,
                   true,
                   {{"title", ParamType::String}, {"body", ParamType::String, false}}}},
                 [](CommandCall& call, const Reply& reply) {
                     // Title and body only: the page attaches nothing else and the host adds
                     // nothing.
                     const auto& options = call.args["options"];
                     const std::string title = options["title"];
                     const std::string body = options.value("body", std::string{});
                     Application* app = &call.app;
                     app->platform().notifications_available([app, title, body](bool available) {
                         if (available) {
                             app->platform().notify(title, body);
                         }
                     });
                     reply.resolve(nullptr);
                 })
        .with_listeners();
    for (const char* name :
         {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
          "get_pending", "list_channels", "register_action_types", "remove_active", "show"}) {
        service->simple(name, {}, [](CommandCall& /*call*/) -> Result<nlohmann::json> {
            return fail(unsupported_text);
        });
    }
    return service;
}

} // namespace tavrix::shell
