/*
 * Gathers services, manifests, capabilities and a setup hook, then turns them into a started
 * Application. The build checks its input first, then derives the permission set, the router that
 * enforces it and the list of services, and only then creates the application and starts the
 * services. The first error ends the build and is returned to the caller. A build moves the
 * services and the hook out of the builder, so a builder serves for one application.
 */
#include "shell/ApplicationBuilder.hpp"

#include "shell/services/ShellServices.hpp"

#include <set>

namespace tavrix::shell {

ApplicationBuilder& ApplicationBuilder::service(std::unique_ptr<Service> service) {
    m_services.push_back(std::move(service));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::manifest(std::string_view manifest) {
    // Only the view is stored, so the text has to stay alive until build has read it. The same
    // holds for capabilities.
    m_manifests.push_back(manifest);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::capability(std::string_view capability) {
    m_capabilities.push_back(capability);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(Application::SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}

Result<std::unique_ptr<Application>> ApplicationBuilder::build(AppConfig config, AssetTable assets,
                                                               std::unique_ptr<Platform> platform) {
    // These checks come before anything is moved out of the builder.
    if (platform == nullptr) {
        return fail("no desktop backend");
    }
    if (config.identity.identifier.empty() || config.asset_scheme.empty()) {
        return fail("the application identifier and URL scheme must be set");
    }
    std::set<std::string> labels;
    for (const auto& window : config.windows) {
        // insert reports false in `second` for a label already in the set: with the labels "main"
        // and "main", the second insert fails and the build stops. Application keys its windows by
        // label, so each must be distinct.
        if (window.label.empty() || !labels.insert(window.label).second) {
            return fail("window labels must be unique and non-empty");
        }
    }
    if (assets.find("index.html") == nullptr) {
        return fail("the embedded interface has no index.html");
    }

    std::vector<std::string_view> manifests{shell_permission_manifests()};
    manifests.insert(manifests.end(), m_manifests.begin(), m_manifests.end());
    auto permissions = PermissionSet::build(m_capabilities, manifests);
    if (!permissions) {
        return fail("invalid permission set: " + permissions.error().message);
    }

    Router router(config.asset_scheme + "://localhost", std::move(*permissions));
    std::vector<std::unique_ptr<Service>> services;
    // The order of this list is the order in which services are added to the router.
    services.push_back(make_app_service());
    services.push_back(make_event_service());
    services.push_back(make_resources_service());
    services.push_back(make_path_service());
    services.push_back(make_window_service());
    services.push_back(make_webview_service());
    services.push_back(
        make_unsupported_service("image", {"new", "from_bytes", "from_path", "rgba", "size"}));
    services.push_back(make_unsupported_service("menu", {"append",
                                                         "create_default",
                                                         "get",
                                                         "insert",
                                                         "is_checked",
                                                         "is_enabled",
                                                         "items",
                                                         "new",
                                                         "popup",
                                                         "prepend",
                                                         "remove",
                                                         "remove_at",
                                                         "set_accelerator",
                                                         "set_as_app_menu",
                                                         "set_as_help_menu_for_nsapp",
                                                         "set_as_window_menu",
                                                         "set_as_windows_menu_for_nsapp",
                                                         "set_checked",
                                                         "set_enabled",
                                                         "set_icon",
                                                         "set_text",
                                                         "text"}));
    services.push_back(make_unsupported_service(
        "tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                 "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                 "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
    for (auto& service : m_services) {
        services.push_back(std::move(service));
    }
    // The moved-from entries are null pointers; clearing them keeps them from being added as
    // services later.
    m_services.clear();
    // Every service is added before the first one starts, since starting needs the finished
    // Application, which takes over the router.
    for (auto& service : services) {
        if (auto added = router.add(std::move(service)); !added) {
            return std::unexpected(added.error());
        }
    }

    auto app =
        std::make_unique<Application>(std::move(config), AssetServer(assets), std::move(platform),
                                      std::move(router), std::move(m_setup));
    // Services start here, before the event loop runs and before become_ready creates the windows,
    // so a start hook finds no window yet. On failure the application is destroyed as this
    // function returns.
    if (auto started = app->start_services(); !started) {
        return std::unexpected(started.error());
    }
    // Returning the unique_ptr hands over ownership without moving the Application itself, so the
    // address that start hooks such as the push service's have stored stays valid.
    return app;
}

} // namespace tavrix::shell
