#pragma once

#include "shell/assets/AssetServer.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::shell {

class WebView;

// Answers a bridge message; the argument is the JSON envelope handed to the injected script.
// Called once, on the main thread.
using ScriptReply = std::move_only_function<void(std::string)>;

// What a backend's web view asks of the core.
class WebViewHost {
  public:
    virtual ~WebViewHost() = default;
    WebViewHost() = default;
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;
    WebViewHost(WebViewHost&&) = delete;
    WebViewHost& operator=(WebViewHost&&) = delete;

    // A request of the application's own scheme; `url` is the full request URL.
    virtual std::optional<AssetResponse> serve_asset(std::string_view url) = 0;
    // A bridge message posted by the page; `page_url` is the address of the view's document.
    virtual void handle_script_message(WebView& view, std::string_view page_url,
                                       std::string message, ScriptReply reply) = 0;
    // The page asked for a new window (`window.open`, a link with a target) at `url`. No window
    // is created; an address that may leave the application opens with the desktop's handler.
    virtual void new_window_requested(WebView& view, const std::string& url) = 0;
    // A new document was committed in the view: everything the old page registered is void.
    virtual void document_changed(WebView& view) = 0;
    // The scripts injected at document start into pages of the application origin.
    [[nodiscard]] virtual std::string injected_script(const std::string& window_label) const = 0;
};

} // namespace tavrix::shell
