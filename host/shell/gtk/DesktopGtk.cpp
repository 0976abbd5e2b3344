// Desktop services of the Linux backend: the default URL handler, the file manager, monitors,
// the pointer and the per-user directories.
#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/PlatformGtk.hpp"

#include <memory>

namespace tavrix::shell::gtk {

namespace {

using Done = std::function<void(Result<void>)>;

// Ends both ways of opening an address: a direct open and the folder fallback of a reveal. `data`
// is a heap-allocated Done that this callback owns, so it is freed on either return, after being
// called once.
void on_launched(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    ErrorOut error;
    if (g_app_info_launch_default_for_uri_finish(result, error.out()) == FALSE) {
        (*done)(fail(error.message("cannot open the address")));
        return;
    }
    (*done)({});
}

// Carries the path beside the callback because the fallback needs it after the D-Bus call has
// ended.
struct RevealCall {
    std::string path;
    Done done;
};

void on_revealed(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
    // A null reply covers every failure alike, such as a missing service or the timeout, so no
    // error text is collected. The reply's content has no use and is freed at once by its owner.
    if (adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))) {
        call->done({});
        return;
    }
    // No file manager speaks the interface: open the containing folder instead.
    const auto folder = adopt(g_path_get_dirname(call->path.c_str()));
    // The conversion yields null for a path that is not absolute, for example the "." that
    // g_path_get_dirname gives for a bare file name.
    const auto uri = adopt(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (!uri) {
        call->done(fail("cannot show the file"));
        return;
    }
    // The callback moves on into a new Done owned by on_launched; `call` then frees only the path
    // and the emptied function.
    g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, on_launched,
                                            new Done(std::move(call->done)));
}

std::string joined(const char* base, const std::string& child) {
    return take_string(g_build_filename(base, child.c_str(), nullptr));
}

std::optional<std::string> special(GUserDirectory directory) {
    // GLib owns this text and returns null when the directory is not configured, so it is copied
    // and never freed here.
    const char* path = g_get_user_special_dir(directory);
    if (path == nullptr) {
        return std::nullopt;
    }
    return std::string{path};
}

} // namespace

// Returns before the outcome is known; the callback travels on the heap because the launch
// finishes later on the main loop.
void PlatformGtk::open_uri_impl(const std::string& uri, std::function<void(Result<void>)> done) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched,
                                            new Done(std::move(done)));
}

void PlatformGtk::reveal_item_impl(const std::string& path,
                                   std::function<void(Result<void>)> done) {
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_app.get()));
    const auto uri = adopt(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    // Without a bus connection or a URI nothing is started, so `done` runs here, before the method
    // returns, unlike on the asynchronous path.
    if (bus == nullptr || !uri) {
        done(fail("cannot show the file"));
        return;
    }
    GVariantBuilder uris;
    // ShowItems takes an array of URIs and a startup id, hence "(ass)". g_variant_new consumes the
    // builder, so it is not cleared here, and the D-Bus call takes over the floating result.
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    // A file manager that gives no answer within 5000 ms counts as failed, and on_revealed turns
    // to the folder.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           nullptr, on_revealed, new RevealCall{path, std::move(done)});
}

std::vector<Monitor> PlatformGtk::monitors_impl() const {
    std::vector<Monitor> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return monitors;
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* native = gdk_display_get_monitor(display, i);
        Monitor monitor;
        const char* model = gdk_monitor_get_model(native);
        monitor.name = model == nullptr ? "monitor " + std::to_string(i) : model;
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(native, &geometry);
        GdkRectangle work{};
        gdk_monitor_get_workarea(native, &work);
        monitor.scale_factor = gdk_monitor_get_scale_factor(native);
        const int scale = gdk_monitor_get_scale_factor(native);
        // GDK reports logical pixels, so sizes and positions are multiplied by the scale: 1920 by
        // 1080 at scale 2 becomes 3840 by 2160.
        monitor.size = {geometry.width * scale, geometry.height * scale};
        monitor.position = {geometry.x * scale, geometry.y * scale};
        monitor.work_area_size = {work.width * scale, work.height * scale};
        monitor.work_area_position = {work.x * scale, work.y * scale};
        // Where the display names no primary monitor, the first one takes the role, for callers
        // that look for a primary entry.
        monitor.primary = native == primary || (primary == nullptr && i == 0);
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

std::optional<Position> PlatformGtk::cursor_position_impl() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display == nullptr ? nullptr : gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
    // Each lookup above passes null along, so a missing display, seat or pointer ends here.
    if (pointer == nullptr) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Position{x, y};
}

std::optional<std::string> PlatformGtk::user_directory_impl(UserDirectory kind,
                                                            const std::string& identifier) const {
    switch (kind) {
    case UserDirectory::Audio:
        return special(G_USER_DIRECTORY_MUSIC);
    case UserDirectory::Desktop:
        return special(G_USER_DIRECTORY_DESKTOP);
    case UserDirectory::Document:
        return special(G_USER_DIRECTORY_DOCUMENTS);
    case UserDirectory::Download:
        return special(G_USER_DIRECTORY_DOWNLOAD);
    case UserDirectory::Picture:
        return special(G_USER_DIRECTORY_PICTURES);
    case UserDirectory::Public:
        return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case UserDirectory::Template:
        return special(G_USER_DIRECTORY_TEMPLATES);
    case UserDirectory::Video:
        return special(G_USER_DIRECTORY_VIDEOS);
    case UserDirectory::Cache:
        // Unlike the special directories, GLib's base directories are never null, so they can be
        // made into strings directly.
        return std::string{g_get_user_cache_dir()};
    case UserDirectory::Config:
        return std::string{g_get_user_config_dir()};
    case UserDirectory::Data:
    case UserDirectory::LocalData:
        return std::string{g_get_user_data_dir()};
    case UserDirectory::Font:
        return joined(g_get_user_data_dir(), "fonts");
    case UserDirectory::Home:
        return std::string{g_get_home_dir()};
    case UserDirectory::Runtime:
        return std::string{g_get_user_runtime_dir()};
    case UserDirectory::Temp:
        return std::string{g_get_tmp_dir()};
    case UserDirectory::AppConfig:
        return joined(g_get_user_config_dir(), identifier);
    case UserDirectory::AppData:
    case UserDirectory::AppLocalData:
        return joined(g_get_user_data_dir(), identifier);
    case UserDirectory::AppCache:
        return joined(g_get_user_cache_dir(), identifier);
    case UserDirectory::AppLog:
        // The inner temporary lives until the whole expression ends, so its c_str() stays valid
        // for the outer call. With the data directory /data and the identifier app, the result is
        // /data/app/logs.
        return joined(joined(g_get_user_data_dir(), identifier).c_str(), "logs");
    }
    return std::nullopt;
}

} // namespace tavrix::shell::gtk
