#pragma once

#include "shell/Result.hpp"
#include "shell/Tray.hpp"
#include "shell/gtk/GLibPtr.hpp"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>
#include <string>

namespace tavrix::shell::gtk {

// The tray speaks the StatusNotifierItem protocol itself (Activate is the primary click) with its
// menu exported through dbusmenu; with no StatusNotifierWatcher on the bus it shows an XEmbed
// status icon instead.
class TrayGtk final : public Tray {
  public:
    explicit TrayGtk(const TrayConfig& config);
    ~TrayGtk() override;
    TrayGtk(const TrayGtk&) = delete;
    TrayGtk& operator=(const TrayGtk&) = delete;
    TrayGtk(TrayGtk&&) = delete;
    TrayGtk& operator=(TrayGtk&&) = delete;

    // Exports the item and its menu; an error when there is no session bus or it refuses.
    Result<void> start();

  protected:
    [[nodiscard]] bool shown_impl() const override;

  private:
    static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
    static void on_watcher_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                    gpointer self);
    static void on_watcher_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
    static void on_host_state(GObject* source, GAsyncResult* result, gpointer self);
    static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);
    static void on_status_icon_activate(GtkStatusIcon* icon, gpointer self);
    static void on_status_icon_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self);

    void show_status_icon(bool shown);
    [[nodiscard]] GVariant* pixmaps() const;

    TrayConfig m_config;
    // Cancelled when the tray goes, so no bus answer reaches a destroyed tray.
    GObjectPtr<GCancellable> m_cancel;
    // A watcher took the item and a host draws it.
    bool m_item_shown = false;
    GObjectPtr<GDBusConnection> m_bus;
    GObjectPtr<GdkPixbuf> m_pixbuf;
    std::string m_bus_name;
    guint m_object_id = 0;
    guint m_name_id = 0;
    guint m_watch_id = 0;
    GObjectPtr<DbusmenuServer> m_menu_server;
    GObjectPtr<DbusmenuMenuitem> m_menu_root;
    GObjectPtr<GtkStatusIcon> m_status_icon;
    // A reference of ours beside the one the menu's own popup window holds: the tray destroys
    // the menu (which lets the popup go) and then releases it.
    GObjectPtr<GtkWidget> m_status_menu;
};

} // namespace tavrix::shell::gtk
