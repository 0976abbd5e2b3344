/*
 * Runs one GTK 3 toplevel window around a web view and turns the Window operations into GTK calls.
 * The constructor builds both, connects the signals and starts the page load; after that GTK calls
 * back into the static handlers, which get the object through self. m_window is the state they
 * share: on_destroy empties it when GTK destroys the window, so the operations test it first and
 * then report an error, or a window that is not visible, without touching a dead widget.
 */
#include "shell/gtk/WindowGtk.hpp"

#include "shell/gtk/ImageGtk.hpp"
#include "shell/gtk/PlatformGtk.hpp"

namespace tavrix::shell::gtk {

namespace {

Error window_gone() {
    return Error{"the window no longer exists"};
}

} // namespace

WindowGtk::WindowGtk(GtkApplication* app, WebKitWebContext* context, const AppConfig& config,
                     const WindowConfig& window, WebViewHost& host)
    : Window(window.label) {
    const std::string origin = config.asset_scheme + "://localhost";
    m_web_view = std::make_unique<WebViewGtk>(window.label, context, host, origin);

    m_window = retain(GTK_WINDOW(gtk_application_window_new(app)));
    GtkWindow* native = m_window.get();
    gtk_window_set_title(native, window.title.c_str());
    gtk_window_set_default_size(native, window.width, window.height);
    // One positive value is enough to set the hint; the other is then passed on as it stands.
    if (window.min_width > 0 || window.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = window.min_width;
        hints.min_height = window.min_height;
        gtk_window_set_geometry_hints(native, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // The icon comes from the executable's own assets, so the window has it even where no
    // desktop entry or icon theme is installed.
    if (!config.icon_asset.empty()) {
        if (auto icon = host.serve_asset(origin + "/" + config.icon_asset)) {
            if (const auto pixbuf = pixbuf_from_bytes(icon->body)) {
                gtk_window_set_icon(native, pixbuf.get());
            }
        }
    }
    // Ctrl+W closes the window like its close button (the close request decides what happens).
    const auto close = adopt(g_simple_action_new("close", nullptr));
    g_signal_connect(close.get(), "activate", G_CALLBACK(on_close_action), this);
    // The action map takes its own reference, so the action lives on when the local pointer goes
    // out of scope.
    g_action_map_add_action(G_ACTION_MAP(native), G_ACTION(close.get()));
    gtk_container_add(GTK_CONTAINER(native), GTK_WIDGET(m_web_view->native()));
    g_signal_connect(native, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(native, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(native, "map-event", G_CALLBACK(on_map), this);
    // Connected before the load below, so the page's first title is not missed.
    g_signal_connect(m_web_view->native(), "notify::title", G_CALLBACK(on_title), this);

    // "index.html" is the origin's root: the interface's router must see "/".
    const std::string path = window.url == "index.html" ? std::string{} : window.url;
    m_web_view->load(origin + "/" + path);
    // The view is shown even when the window is not, so that a later show_impl needs to show only
    // the window itself.
    gtk_widget_show(GTK_WIDGET(m_web_view->native()));
    if (window.visible) {
        gtk_widget_show(GTK_WIDGET(native));
    }
}

WindowGtk::~WindowGtk() {
    if (m_window != nullptr) {
        // The handlers go first because gtk_widget_destroy emits "destroy": on_destroy would
        // otherwise run in the middle of this and reset m_window. If GTK destroyed the window
        // earlier, m_window is already empty and nothing is left to do. This path does not ask
        // close_prevented.
        g_signal_handlers_disconnect_by_data(m_window.get(), this);
        g_signal_handlers_disconnect_by_data(m_web_view->native(), this);
        gtk_widget_destroy(GTK_WIDGET(m_window.get()));
    }
}

Result<void> WindowGtk::show_impl() {
    if (m_window == nullptr) {
        return std::unexpected(window_gone());
    }
    // Showing a window that is already visible changes nothing, so the token is applied only when
    // the window is about to appear.
    if (gtk_widget_get_visible(GTK_WIDGET(m_window.get())) == FALSE) {
        take_activation_token();
    }
    gtk_widget_show(GTK_WIDGET(m_window.get()));
    return {};
}

Result<void> WindowGtk::unminimize_impl() {
    if (m_window == nullptr) {
        return std::unexpected(window_gone());
    }
    gtk_window_deiconify(m_window.get());
    return {};
}

Result<void> WindowGtk::focus_impl() {
    if (m_window == nullptr) {
        return std::unexpected(window_gone());
    }
    // The token has to be on the window before it is presented, because the present call carries
    // no timestamp of a user event.
    take_activation_token();
    gtk_window_present_with_time(m_window.get(), GDK_CURRENT_TIME);
    return {};
}

Result<void> WindowGtk::minimize_impl() {
    if (m_window == nullptr) {
        return std::unexpected(window_gone());
    }
    gtk_window_iconify(m_window.get());
    return {};
}

void WindowGtk::take_activation_token() {
    const std::string token = current_activation_token();
    if (!token.empty()) {
        // Startup notification on X11, XDG activation on Wayland: the token carries the user's
        // action to the window manager, whose focus-stealing prevention then lets the window up.
        gtk_window_set_startup_id(m_window.get(), token.c_str());
    }
}

void WindowGtk::on_close_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer self) {
    auto* window = static_cast<WindowGtk*>(self);
    if (window->m_window != nullptr) {
        // This goes through "delete-event", so on_delete can still keep the window open;
        // destroying the widget directly would skip that question.
        gtk_window_close(window->m_window.get());
    }
}

Result<void> WindowGtk::hide_impl() {
    if (m_window == nullptr) {
        return std::unexpected(window_gone());
    }
    // Hiding keeps the widget and its page alive, and m_window stays set, so show_impl can bring
    // the same window back.
    gtk_widget_hide(GTK_WIDGET(m_window.get()));
    return {};
}

WindowState WindowGtk::state_impl() const {
    WindowState state;
    if (m_window == nullptr) {
        state.visible = false;
        return state;
    }
    const char* title = gtk_window_get_title(m_window.get());
    state.title = title == nullptr ? "" : title;
    state.visible = gtk_widget_get_visible(GTK_WIDGET(m_window.get())) != FALSE;
    // The GdkWindow exists only once the widget is realized. For a window that was never shown,
    // the flags, the positions and the outer size keep their defaults.
    if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window.get()))) {
        const GdkWindowState flags = gdk_window_get_state(gdk_window);
        state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
        state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        state.always_on_top = (flags & GDK_WINDOW_STATE_ABOVE) != 0;
        GdkRectangle frame{};
        // The frame includes the window manager's decorations, while the origin read below is that
        // of the content. With a title bar 30 pixels high drawn by the window manager, a frame at
        // y 100 gives an inner y of 130.
        gdk_window_get_frame_extents(gdk_window, &frame);
        state.outer_position = {frame.x, frame.y};
        state.outer_size = {frame.width, frame.height};
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        state.inner_position = {x, y};
    }
    state.focused = gtk_window_is_active(m_window.get()) != FALSE;
    state.decorated = gtk_window_get_decorated(m_window.get()) != FALSE;
    state.resizable = gtk_window_get_resizable(m_window.get()) != FALSE;
    state.closable = gtk_window_get_deletable(m_window.get()) != FALSE;
    int width = 0;
    int height = 0;
    gtk_window_get_size(m_window.get(), &width, &height);
    state.inner_size = {width, height};
    state.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(m_window.get()));
    GtkSettings* settings = gtk_settings_get_default();
    gboolean dark = FALSE;
    if (settings != nullptr) {
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    }
    // The theme follows the application's dark preference, not the theme's name; without default
    // settings it is "light".
    state.theme = dark != FALSE ? "dark" : "light";
    return state;
}

gboolean WindowGtk::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
    // TRUE stops the signal and the window stays; FALSE lets GTK's default handling destroy it,
    // which leads to on_destroy.
    return static_cast<WindowGtk*>(self)->close_prevented() ? TRUE : FALSE;
}

void WindowGtk::on_destroy(GtkWidget* /*widget*/, gpointer self) {
    auto* window = static_cast<WindowGtk*>(self);
    // The view outlives the window, since m_web_view keeps it, so its title signal is cut here
    // before our reference to the window is dropped.
    g_signal_handlers_disconnect_by_data(window->m_web_view->native(), window);
    window->m_window.reset();
}

gboolean WindowGtk::on_map(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
    auto* window = static_cast<WindowGtk*>(self);
    // Zero means not mapped yet, so hiding and showing the window again keeps the first time.
    if (window->m_first_mapped_at == 0) {
        window->m_first_mapped_at = g_get_real_time();
    }
    return FALSE;
}

void WindowGtk::on_title(GObject* view, GParamSpec* /*spec*/, gpointer self) {
    auto* window = static_cast<WindowGtk*>(self);
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
    // A page without a title leaves the current one in place, such as the configured title while
    // the page is still loading.
    if (window->m_window != nullptr && title != nullptr && *title != '\0') {
        gtk_window_set_title(window->m_window.get(), title);
    }
}

} // namespace tavrix::shell::gtk
