#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

#include <optional>

namespace tavrix::shell {

namespace {

// The URLs the application was most recently opened with. The host neither filters nor parses
// them: the page decides what each one means.
struct DeepLinkState {
    std::optional<std::vector<std::string>> delivered;
};

} // namespace

std::unique_ptr<Service> make_deep_link_service() {
    auto state = std::make_shared<DeepLinkState>();
    auto service = std::make_unique<Service>("deep-link");
    service
        ->on_start([state](Application& app) -> Result<void> {
            app.add_run_event_listener([state](Application& running, const RunEvent& event) {
                if (const auto* opened = std::get_if<OpenUrlsEvent>(&event)) {
                    state->delivered = opened->urls;
                    running.events().emit("deep-link://new-url", opened->urls);
                }
            });
            return {};
        })
        .simple("get_current", {}, [state](CommandCall& call) -> Result<nlohmann::json> {
            // Launch URLs stay current until a later delivery replaces them, so URLs that arrive
            // before the page listens are not lost.
            const auto& urls = state->delivered ? *state->delivered : call.app.launch_urls();
            if (urls.empty()) {
                return nullptr;
            }
            return urls;
        });
    return service;
}

} // namespace tavrix::shell
