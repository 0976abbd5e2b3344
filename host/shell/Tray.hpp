#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavrix::shell {

struct TrayMenuItem {
    std::string id;
    std::string text;
};

struct TrayConfig {
    std::string id;
    std::string tooltip;
    // Icon theme name (installed with the desktop entry) and the same image as the bytes of an
    // image file (PNG or SVG) from the embedded assets.
    std::string icon_name;
    std::string icon_image;
    std::vector<TrayMenuItem> menu;
    bool menu_on_left_click = false;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
};

// A status-area icon with a menu. Handlers run on the main thread.
class Tray {
  public:
    using MenuHandler = std::function<void(const std::string& id)>;
    using EventHandler = std::function<void(const TrayEvent& event)>;

    Tray() = default;
    virtual ~Tray() = default;
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;
    Tray(Tray&&) = delete;
    Tray& operator=(Tray&&) = delete;

    void on_menu_event(MenuHandler handler) { m_menu_handler = std::move(handler); }
    void on_tray_event(EventHandler handler) { m_event_handler = std::move(handler); }

    // Whether the desktop shows the icon right now. Without it, a hidden window could not be
    // brought back, so callers keep the window reachable another way.
    [[nodiscard]] bool shown() const { return shown_impl(); }

  protected:
    [[nodiscard]] virtual bool shown_impl() const { return true; }

    void menu_chosen(const std::string& id) const {
        if (m_menu_handler) {
            m_menu_handler(id);
        }
    }
    void tray_event(const TrayEvent& event) const {
        if (m_event_handler) {
            m_event_handler(event);
        }
    }

  private:
    MenuHandler m_menu_handler;
    EventHandler m_event_handler;
};

} // namespace tavrix::shell
