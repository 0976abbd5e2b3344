#pragma once

#include "shell/Application.hpp"
#include "shell/Config.hpp"
#include "shell/Platform.hpp"
#include "shell/Result.hpp"
#include "shell/assets/AssetTable.hpp"

#include <memory>

namespace tavrix::shell {

// Collects what the application is made of and builds it from the compiled configuration.
class ApplicationBuilder {
public:
    ApplicationBuilder& setup(Application::SetupHook hook);
    // Fails when the configuration or the asset table cannot make a working application.
    Result<std::unique_ptr<Application>> build(AppConfig config, AssetTable assets,
                                               std::unique_ptr<Platform> platform);

private:
    Application::SetupHook m_setup;
};

} // namespace tavrix::shell
