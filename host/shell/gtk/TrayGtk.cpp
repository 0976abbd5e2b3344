/*
 * Puts the application's icon and menu in the desktop's tray, by one of two routes chosen at run
 * time. `start` exports the item and its menu on the session bus and then watches for the
 * watcher's name. When the watcher appears, the item is registered and the watcher is asked
 * whether a host draws items; when it is absent or vanishes, a GTK status icon takes over. Both
 * routes end in the same `tray_event` and `menu_chosen` calls, so the rest of the application need
 * not know which is in use. The bus callbacks carry a raw tray pointer, which the destructor
 * guards by cancelling pending calls and dropping the watch.
 */
#include "shell/gtk/TrayGtk.hpp"

#include "shell/gtk/ImageGtk.hpp"
#include "shell/gtk/PlatformGtk.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

namespace tavrix::shell::gtk {

namespace {

// Registration sends only the bus name, and hosts then look for the item at this conventional
// path, so it cannot be changed freely.
constexpr const char* item_path = "/StatusNotifierItem";
// The menu server exports here and the `Menu` property points here; the two must agree.
constexpr const char* menu_path = "/MenuBar";
// Serves as both the bus name and the interface name in the calls to the watcher.
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";

// GDBus checks calls and property reads against this description before they reach `on_method` and
// `on_property`. The type a property declares here must be the type `on_property` returns for it.
constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// Parsed on first use and kept for the life of the process, so every tray shares one description.
GDBusNodeInfo* item_info() {
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(item_xml, nullptr);
    return info;
}

} // namespace

// The pixbuf may be null; `pixmaps` then offers no image and the status icon is looked up by the
// configured icon name.
TrayGtk::TrayGtk(const TrayConfig& config)
    : m_config(config), m_cancel(adopt(g_cancellable_new())),
      m_pixbuf(pixbuf_from_bytes(config.icon_image)) {}

// Also runs on a tray whose `start` failed halfway, so each id is tested: zero means that step was
// never reached or did not succeed. Cancelling comes first. The pending calls still deliver their
// callbacks later, but with the cancelled error, on which they leave the tray pointer alone.
TrayGtk::~TrayGtk() {
    g_cancellable_cancel(m_cancel.get());
    if (m_watch_id != 0) {
        g_bus_unwatch_name(m_watch_id);
    }
    if (m_name_id != 0) {
        g_bus_unown_name(m_name_id);
    }
    if (m_object_id != 0) {
        g_dbus_connection_unregister_object(m_bus.get(), m_object_id);
    }
    if (m_status_menu) {
        gtk_widget_destroy(m_status_menu.get());
    }
}

// The order matters: the item and the menu are exported before the name is taken and the watcher
// is told, so a host that reacts at once finds both in place. An early error return leaves the
// cleanup to the destructor.
Result<void> TrayGtk::start() {
    ErrorOut error;
    m_bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!m_bus) {
        return fail(std::string("no session bus for the tray: ") + error.message());
    }
    // There is no setter because every property is declared read-only.
    static const GDBusInterfaceVTable vtable{on_method, on_property, nullptr, {}};
    m_object_id = g_dbus_connection_register_object(
        m_bus.get(), item_path, item_info()->interfaces[0], &vtable, this, nullptr, error.out());
    if (m_object_id == 0) {
        return fail(std::string("cannot export the tray item: ") + error.message());
    }

    m_menu_root = adopt(dbusmenu_menuitem_new());
    for (const auto& entry : m_config.menu) {
        const auto owned = adopt(dbusmenu_menuitem_new());
        DbusmenuMenuitem* item = owned.get();
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
        // The item carries its own copy of the id, freed along with it, and `on_item_activated`
        // reads it back under the same key.
        g_object_set_data_full(G_OBJECT(item), "tavrix-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(on_item_activated), this);
        // The root keeps a reference of its own, so `owned` may release its one at the end of each
        // pass.
        dbusmenu_menuitem_child_append(m_menu_root.get(), item);
    }
    m_menu_server = adopt(dbusmenu_server_new(menu_path));
    dbusmenu_server_set_root(m_menu_server.get(), m_menu_root.get());

    // The process id keeps the names of two running applications apart: process 1234 gets
    // `org.kde.StatusNotifierItem-1234-1`. It must be set before the watch starts, since
    // `on_watcher_appeared` sends it.
    m_bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    m_name_id =
        g_bus_own_name_on_connection(m_bus.get(), m_bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, nullptr, nullptr, nullptr);
    // GLib calls one of the two handlers soon after this even if nothing changes on the bus, so a
    // session without a watcher gets its status icon through `on_watcher_vanished`.
    m_watch_id =
        g_bus_watch_name_on_connection(m_bus.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, on_watcher_vanished, this, nullptr);
    return {};
}

// Builds the `IconPixmap` value, a list of width, height and pixel bytes. It holds one 64 by 64
// image, or nothing when there is no pixbuf. The work is repeated for each read of the property.
GVariant* TrayGtk::pixmaps() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (m_pixbuf) {
        // The proportions are not kept: a 128 by 32 image is squeezed to 64 by 64.
        const auto scaled =
            adopt(gdk_pixbuf_scale_simple(m_pixbuf.get(), 64, 64, GDK_INTERP_BILINEAR));
        // Added alpha is fully opaque. Afterwards each pixel takes four bytes, which the loop
        // below relies on.
        const auto rgba = gdk_pixbuf_get_has_alpha(scaled.get()) != FALSE
                              ? retain(scaled.get())
                              : adopt(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
        const int width = gdk_pixbuf_get_width(rgba.get());
        const int height = gdk_pixbuf_get_height(rgba.get());
        const int stride = gdk_pixbuf_get_rowstride(rgba.get());
        const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
        // The protocol wants ARGB32 in network byte order.
        std::string argb(static_cast<std::size_t>(width * height * 4), '\0');
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Source rows may be padded, so they are stepped by the stride, while the output
                // is packed. The pixel at x 1, y 1 of a 64-wide image goes to byte (64 + 1) * 4 =
                // 260.
                const guchar* p = pixels + (static_cast<std::ptrdiff_t>(y) * stride) +
                                  (static_cast<std::ptrdiff_t>(x) * 4);
                char* q = argb.data() + static_cast<std::ptrdiff_t>((y * width + x) * 4);
                // Alpha moves from last to first: the bytes 11 22 33 FF become FF 11 22 33.
                q[0] = static_cast<char>(p[3]);
                q[1] = static_cast<char>(p[0]);
                q[2] = static_cast<char>(p[1]);
                q[3] = static_cast<char>(p[2]);
            }
        }
        // The variant copies the bytes, so `argb` may go out of scope.
        GVariant* bytes =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", width, height, bytes);
    }
    return g_variant_builder_end(&builder);
}

// Answers every call with an empty result, as no method declares an output. The answer goes out
// before the event, so the host does not wait for the application's handling of the click.
// `ContextMenu` and `Scroll` are acknowledged and do nothing more.
void TrayGtk::on_method(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                        const gchar* /*interface*/, const gchar* method, GVariant* /*parameters*/,
                        GDBusMethodInvocation* invocation, gpointer self) {
    auto* tray = static_cast<TrayGtk*>(self);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(method, "Activate") == 0) {
        // A host calls Activate for a primary click; report it as the button's release.
        tray->tray_event({TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
    } else if (g_strcmp0(method, "SecondaryActivate") == 0) {
        tray->tray_event({TrayEvent::Kind::Click, MouseButton::Middle, ButtonState::Up});
    }
}

// Returns a new variant that GDBus takes over. The names are those declared in `item_xml`.
GVariant* TrayGtk::on_property(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                               const gchar* /*path*/, const gchar* /*interface*/,
                               const gchar* property, GError** /*error*/, gpointer self) {
    auto* tray = static_cast<TrayGtk*>(self);
    const std::string name = property;
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id") {
        return g_variant_new_string(tray->m_config.id.c_str());
    }
    if (name == "Title") {
        return g_variant_new_string(tray->m_config.tooltip.c_str());
    }
    if (name == "Status") {
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconName") {
        return g_variant_new_string(tray->m_config.icon_name.c_str());
    }
    if (name == "IconPixmap") {
        return tray->pixmaps();
    }
    if (name == "ToolTip") {
        // The tooltip's parts are icon name, image list, title and body. The configured text goes
        // in as the title, with no images and an empty body.
        GVariant* empty = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
        return g_variant_new("(s@a(iiay)ss)", tray->m_config.icon_name.c_str(), empty,
                             tray->m_config.tooltip.c_str(), "");
    }
    if (name == "ItemIsMenu") {
        return g_variant_new_boolean(tray->m_config.menu_on_left_click ? TRUE : FALSE);
    }
    if (name == "Menu") {
        return g_variant_new_object_path(menu_path);
    }
    // Reached by `IconThemePath`, `OverlayIconName` and `AttentionIconName`, which are all
    // strings. A new property of another type needs a branch of its own, or the reply would not
    // match its declared type.
    return g_variant_new_string("");
}

// Runs for every new owner of the watcher's name, so the item is registered again after the
// watcher restarts. The status icon is hidden first, to avoid showing two icons. `m_item_shown`
// changes only when the answers arrive, each within 5000 ms.
void TrayGtk::on_watcher_appeared(GDBusConnection* bus, const gchar* /*name*/,
                                  const gchar* /*owner*/, gpointer self) {
    auto* tray = static_cast<TrayGtk*>(self);
    tray->show_status_icon(false);
    g_dbus_connection_call(bus, watcher_name, "/StatusNotifierWatcher", watcher_name,
                           "RegisterStatusNotifierItem",
                           g_variant_new("(s)", tray->m_bus_name.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, tray->m_cancel.get(), on_registered, tray);
}

void TrayGtk::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
    ErrorOut error;
    const auto reply =
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    if (!reply) {
        // The cancelled error means the tray may already be gone, so `self` is touched only after
        // this test. With any other error the watcher did not take the item.
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) == FALSE) {
            static_cast<TrayGtk*>(self)->m_item_shown = false;
        }
        return;
    }
    auto* tray = static_cast<TrayGtk*>(self);
    // A watcher with no host (no panel drawing items) shows nothing either.
    g_dbus_connection_call(tray->m_bus.get(), watcher_name, "/StatusNotifierWatcher",
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                           tray->m_cancel.get(), on_host_state, tray);
}

// The last step of registration, which settles `m_item_shown`. The same rule holds as in
// `on_registered`: no use of `self` after a cancelled call.
void TrayGtk::on_host_state(GObject* source, GAsyncResult* result, gpointer self) {
    ErrorOut error;
    const auto reply =
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
    if (!reply) {
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) == FALSE) {
            // A watcher that does not say: it took the item, so count it as shown.
            static_cast<TrayGtk*>(self)->m_item_shown = true;
        }
        return;
    }
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    const auto value = adopt(boxed);
    // Only a boolean false counts as no host; a value of another type is taken as hosted. The type
    // test must come first, because `g_variant_get_boolean` accepts nothing but booleans.
    const bool hosted = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) == FALSE ||
                        g_variant_get_boolean(value.get()) != FALSE;
    static_cast<TrayGtk*>(self)->m_item_shown = hosted;
}

// Also the first call in a session that has no watcher, which is how the status icon comes to be
// created.
void TrayGtk::on_watcher_vanished(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer self) {
    auto* tray = static_cast<TrayGtk*>(self);
    tray->m_item_shown = false;
    tray->show_status_icon(true);
}

bool TrayGtk::shown_impl() const {
    // Either route will do. For the status icon, being visible is only our own request; being
    // embedded tells that a tray area has really taken it.
    if (m_item_shown) {
        return true;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return m_status_icon && gtk_status_icon_get_visible(m_status_icon.get()) != FALSE &&
           gtk_status_icon_is_embedded(m_status_icon.get()) != FALSE;
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void TrayGtk::on_item_activated(DbusmenuMenuitem* item, guint /*timestamp*/, gpointer self) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tavrix-id"));
    if (id != nullptr) {
        static_cast<TrayGtk*>(self)->menu_chosen(id);
    }
}

// The icon and its menu are built on the first request to show them and then kept, so later
// changes of the watcher only switch visibility. Hiding an icon that was never built does nothing.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void TrayGtk::show_status_icon(bool shown) {
    if (!shown) {
        if (m_status_icon) {
            gtk_status_icon_set_visible(m_status_icon.get(), FALSE);
        }
        return;
    }
    if (!m_status_icon) {
        m_status_icon =
            adopt(m_pixbuf ? gtk_status_icon_new_from_pixbuf(m_pixbuf.get())
                           : gtk_status_icon_new_from_icon_name(m_config.icon_name.c_str()));
        gtk_status_icon_set_tooltip_text(m_status_icon.get(), m_config.tooltip.c_str());
        gtk_status_icon_set_title(m_status_icon.get(), m_config.tooltip.c_str());
        g_signal_connect(m_status_icon.get(), "activate", G_CALLBACK(on_status_icon_activate),
                         this);
        g_signal_connect(m_status_icon.get(), "popup-menu", G_CALLBACK(on_status_icon_popup), this);
        // A new widget's reference is floating; sinking it makes it ours, which the destructor's
        // `gtk_widget_destroy` counts on.
        m_status_menu = sink(gtk_menu_new());
        for (const auto& entry : m_config.menu) {
            GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
            // The same key and ids as in the exported menu, so a choice reports the same id by
            // either route.
            g_object_set_data_full(G_OBJECT(item), "tavrix-id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, "activate",
                             G_CALLBACK(+[](GtkMenuItem* menu_item, gpointer data) {
                                 const auto* id = static_cast<const char*>(
                                     g_object_get_data(G_OBJECT(menu_item), "tavrix-id"));
                                 static_cast<TrayGtk*>(data)->menu_chosen(id);
                             }),
                             this);
            // The menu owns its items.
            gtk_menu_shell_append(GTK_MENU_SHELL(m_status_menu.get()), item);
        }
        // Makes the items visible within the menu, as GTK widgets start hidden. The menu itself
        // opens only in `on_status_icon_popup`.
        gtk_widget_show_all(m_status_menu.get());
    }
    gtk_status_icon_set_visible(m_status_icon.get(), TRUE);
}

// Sends the same event as `Activate` does in `on_method`, so a primary click looks alike on both
// routes.
void TrayGtk::on_status_icon_activate(GtkStatusIcon* /*icon*/, gpointer self) {
    static_cast<TrayGtk*>(self)->tray_event(
        {TrayEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
}

void TrayGtk::on_status_icon_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
    auto* tray = static_cast<TrayGtk*>(self);
    // The icon is passed as the positioning function's data, which places the menu beside it. The
    // button and time come from the triggering event, and GTK uses them for the menu's input grab.
    gtk_menu_popup(GTK_MENU(tray->m_status_menu.get()), nullptr, nullptr,
                   gtk_status_icon_position_menu, icon, button, time);
}
G_GNUC_END_IGNORE_DEPRECATIONS

Result<std::unique_ptr<Tray>> PlatformGtk::create_tray_impl(const TrayConfig& config) {
    auto tray = std::make_unique<TrayGtk>(config);
    // On failure the tray is destroyed on return, and its destructor undoes whatever steps had
    // succeeded.
    if (auto started = tray->start(); !started) {
        return std::unexpected(std::move(started.error()));
    }
    return tray;
}

} // namespace tavrix::shell::gtk
