#include "shell/ApplicationBuilder.hpp"

#include <set>

namespace tavrix::shell {

ApplicationBuilder& ApplicationBuilder::setup(Application::SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}

Result<std::unique_ptr<Application>> ApplicationBuilder::build(AppConfig config,
                                                               AssetTable assets,
                                                               std::unique_ptr<Platform> platform) {
    if (platform == nullptr) {
        return fail("no desktop backend");
    }
    if (config.identity.identifier.empty() || config.asset_scheme.empty()) {
        return fail("the application identifier and URL scheme must be set");
    }
    std::set<std::string> labels;
    for (const auto& window : config.windows) {
        if (window.label.empty() || !labels.insert(window.label).second) {
            return fail("window labels must be unique and non-empty");
        }
    }
    if (assets.find("index.html") == nullptr) {
        return fail("the embedded interface has no index.html");
    }
    return std::make_unique<Application>(std::move(config), AssetServer(assets),
                                         std::move(platform), std::move(m_setup));
}

} // namespace tavrix::shell
