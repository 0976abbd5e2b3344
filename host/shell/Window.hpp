#pragma once

#include "shell/Result.hpp"
#include "shell/WebView.hpp"
#include "shell/WindowState.hpp"

#include <functional>
#include <string>
#include <utility>

namespace tavrix::shell {

// A close request of the window; a handler may cancel it.
class CloseRequest {
  public:
    void prevent() { m_prevented = true; }
    [[nodiscard]] bool prevented() const { return m_prevented; }

  private:
    bool m_prevented = false;
};

// A native window holding one web view. Public calls are made on the main thread; each forwards
// to the backend's `*_impl` hook.
class Window {
  public:
    using CloseHandler = std::function<void(Window&, CloseRequest&)>;

    explicit Window(std::string label) : m_label(std::move(label)) {}
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    Window(Window&&) = delete;
    Window& operator=(Window&&) = delete;

    [[nodiscard]] const std::string& label() const { return m_label; }

    Result<void> show() { return show_impl(); }
    Result<void> unminimize() { return unminimize_impl(); }
    Result<void> focus() { return focus_impl(); }
    Result<void> hide() { return hide_impl(); }
    Result<void> minimize() { return minimize_impl(); }
    [[nodiscard]] WindowState state() const { return state_impl(); }

    WebView& web_view() { return web_view_impl(); }

    void on_close_requested(CloseHandler handler) { m_close_handler = std::move(handler); }

  protected:
    // Called by the backend when the user asks to close the window; true means "keep it".
    bool close_prevented() {
        CloseRequest request;
        if (m_close_handler) {
            m_close_handler(*this, request);
        }
        return request.prevented();
    }

    virtual Result<void> show_impl() = 0;
    virtual Result<void> unminimize_impl() = 0;
    virtual Result<void> focus_impl() = 0;
    virtual Result<void> hide_impl() = 0;
    virtual Result<void> minimize_impl() = 0;
    [[nodiscard]] virtual WindowState state_impl() const = 0;
    virtual WebView& web_view_impl() = 0;

  private:
    std::string m_label;
    CloseHandler m_close_handler;
};

} // namespace tavrix::shell
