#include "shell/gtk/ImageGtk.hpp"

namespace tavrix::shell::gtk {

GdkPixbuf* pixbuf_from_bytes(const std::string& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                nullptr) != FALSE &&
        gdk_pixbuf_loader_close(loader, nullptr) != FALSE) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) {
            g_object_ref(pixbuf);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace tavrix::shell::gtk
