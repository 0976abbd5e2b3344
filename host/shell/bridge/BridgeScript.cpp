/*
 * Puts the window label into the embedded script as a JSON string literal, so quotes and
 * backslashes are escaped; without a marker the script is unchanged.
 */
#include "shell/bridge/BridgeScript.hpp"

#include <nlohmann/json.hpp>

namespace tavrix::shell {

std::string bridge_script(const std::string& window_label) {
    std::string script(bridge_script_source());
    const std::string marker = "__TAVRIX_WINDOW_LABEL__";
    const auto at = script.find(marker);
    if (at != std::string::npos) {
        script.replace(at, marker.size(), nlohmann::json(window_label).dump());
    }
    return script;
}

} // namespace tavrix::shell
