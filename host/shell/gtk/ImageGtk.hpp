#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace tavrix::shell::gtk {

// Decodes the bytes of an image file (PNG, SVG or any format GdkPixbuf reads); nullptr when the
// bytes are empty or unreadable. The caller owns the reference.
GdkPixbuf* pixbuf_from_bytes(const std::string& bytes);

} // namespace tavrix::shell::gtk
