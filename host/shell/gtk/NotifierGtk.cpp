// Local notifications through the freedesktop notification service on the session bus. Every
// call is asynchronous: the main loop never waits for the service (or its activation).
#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/PlatformGtk.hpp"

#include <memory>
#include <string>

namespace tavrix::shell::gtk {

namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr int call_timeout_ms = 5000;

struct AvailabilityCheck {
    std::function<void(bool)> done;
    GDBusConnection* bus = nullptr;
};

void on_activatable(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AvailabilityCheck> check(static_cast<AvailabilityCheck*>(data));
    const auto reply =
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    bool found = false;
    if (reply) {
        GVariantIter* listed = nullptr;
        g_variant_get(reply.get(), "(as)", &listed);
        const auto names = adopt(listed);
        const char* name = nullptr;
        while (g_variant_iter_next(names.get(), "&s", &name)) {
            found = found || g_strcmp0(name, service_name) == 0;
        }
    }
    check->done(found);
}

void on_has_owner(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AvailabilityCheck> check(static_cast<AvailabilityCheck*>(data));
    const auto reply =
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply.get(), "(b)", &owned);
    }
    if (owned != FALSE) {
        check->done(true);
        return;
    }
    // Not running, but the bus may start it on the first notification.
    GDBusConnection* bus = check->bus;
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr,
                           on_activatable, check.release());
}

void on_notified(GObject* source, GAsyncResult* result, gpointer /*data*/) {
    // Nothing to do with the answer; a failed notification is not reported anywhere.
    ErrorOut error;
    (void)adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
}

struct PendingNotification {
    GObjectPtr<GDBusConnection> bus;
    std::string app_name;
    std::string identifier;
    std::string title;
    std::string body;
};

// A server that announces body markup parses the text we send as markup, and some
// parse the summary too: ticket text would show as bold, links and images. The
// text goes escaped then (also when the server's capabilities cannot be read).
bool parses_markup(GVariant* capabilities) {
    if (capabilities == nullptr) {
        return true;
    }
    GVariantIter* listed = nullptr;
    g_variant_get(capabilities, "(as)", &listed);
    const auto names = adopt(listed);
    const char* name = nullptr;
    bool markup = false;
    while (g_variant_iter_next(names.get(), "&s", &name)) {
        markup = markup || g_strcmp0(name, "body-markup") == 0;
    }
    return markup;
}

std::string escaped(const std::string& text) {
    return take_string(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingNotification> note(static_cast<PendingNotification*>(data));
    const bool markup = parses_markup(
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr)).get());
    const std::string title = markup ? escaped(note->title) : note->title;
    const std::string body = markup ? escaped(note->body) : note->body;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(note->identifier.c_str()));
    g_dbus_connection_call(
        note->bus.get(), service_name, "/org/freedesktop/Notifications", service_name, "Notify",
        g_variant_new("(susssasa{sv}i)", note->app_name.c_str(), 0U, note->identifier.c_str(),
                      title.c_str(), body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, on_notified,
        nullptr);
}

} // namespace

void PlatformGtk::notifications_available_impl(std::function<void(bool)> done) {
    GDBusConnection* bus =
        m_app ? g_application_get_dbus_connection(G_APPLICATION(m_app.get())) : nullptr;
    if (bus == nullptr) {
        done(false);
        return;
    }
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", service_name), G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, on_has_owner,
                           new AvailabilityCheck{std::move(done), bus});
}

void PlatformGtk::notify_impl(const std::string& title, const std::string& body) {
    GDBusConnection* bus =
        m_app ? g_application_get_dbus_connection(G_APPLICATION(m_app.get())) : nullptr;
    if (bus == nullptr) {
        return;
    }
    // Whether the text must be escaped depends on the server: ask it first.
    // The connection is only lent; the pending call keeps a reference of its own.
    auto* note = new PendingNotification{retain(bus), m_product_name, m_identifier, title, body};
    g_dbus_connection_call(bus, service_name, "/org/freedesktop/Notifications", service_name,
                           "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, on_capabilities, note);
}

} // namespace tavrix::shell::gtk
