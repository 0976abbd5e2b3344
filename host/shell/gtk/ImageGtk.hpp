#pragma once

#include "shell/gtk/GLibPtr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

namespace tavrix::shell::gtk {

// Decodes the bytes of an image file (PNG, SVG or any format GdkPixbuf reads); empty when the
// bytes are empty or unreadable.
GObjectPtr<GdkPixbuf> pixbuf_from_bytes(const std::string& bytes);

} // namespace tavrix::shell::gtk
