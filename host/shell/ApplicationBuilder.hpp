#pragma once

#include "shell/Application.hpp"
#include "shell/Config.hpp"
#include "shell/Platform.hpp"
#include "shell/Result.hpp"
#include "shell/assets/AssetTable.hpp"
#include "shell/bridge/Service.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace tavrix::shell {

// Collects what the application is made of and builds it from the compiled configuration.
class ApplicationBuilder {
  public:
    // Services are initialised in the order they are registered, after the shell's own.
    ApplicationBuilder& service(std::unique_ptr<Service> service);
    // A permission manifest of an application-owned service (JSON).
    ApplicationBuilder& manifest(std::string_view manifest);
    // A capability file: which windows hold which permissions (JSON).
    ApplicationBuilder& capability(std::string_view capability);
    ApplicationBuilder& setup(Application::SetupHook hook);

    // Fails when the configuration, the permission data or the asset table cannot make a
    // working application, or when a service fails to start.
    Result<std::unique_ptr<Application>> build(AppConfig config, AssetTable assets,
                                               std::unique_ptr<Platform> platform);

  private:
    std::vector<std::unique_ptr<Service>> m_services;
    std::vector<std::string_view> m_manifests;
    std::vector<std::string_view> m_capabilities;
    Application::SetupHook m_setup;
};

} // namespace tavrix::shell
