/*
 * Feeds an in-memory image file through a GdkPixbufLoader and returns a reference that outlives
 * the loader.
 */
#include "shell/gtk/ImageGtk.hpp"

namespace tavrix::shell::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_bytes(const std::string& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    const auto loader = adopt(gdk_pixbuf_loader_new());
    if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                bytes.size(), nullptr) == FALSE) {
        // The loader must be closed before its last reference goes, even after a failed write, or
        // GdkPixbuf warns.
        gdk_pixbuf_loader_close(loader.get(), nullptr);
        return nullptr;
    }
    if (gdk_pixbuf_loader_close(loader.get(), nullptr) == FALSE) {
        return nullptr;
    }
    // The loader only lends its image.
    return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

} // namespace tavrix::shell::gtk
