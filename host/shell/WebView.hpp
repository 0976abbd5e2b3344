#pragma once

#include <string>
#include <utility>

namespace tavrix::shell {

// The web view inside a window. Public calls run on the main thread and forward to the
// backend's hooks.
class WebView {
  public:
    explicit WebView(std::string window_label) : m_window_label(std::move(window_label)) {}
    virtual ~WebView() = default;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    WebView(WebView&&) = delete;
    WebView& operator=(WebView&&) = delete;

    [[nodiscard]] const std::string& window_label() const { return m_window_label; }
    // Runs a script in the page's main world; the result is dropped.
    void evaluate_script(const std::string& script) { evaluate_script_impl(script); }
    [[nodiscard]] std::string url() const { return url_impl(); }

  protected:
    virtual void evaluate_script_impl(const std::string& script) = 0;
    [[nodiscard]] virtual std::string url_impl() const = 0;

  private:
    std::string m_window_label;
};

} // namespace tavrix::shell
