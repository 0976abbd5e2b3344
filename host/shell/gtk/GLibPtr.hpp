#pragma once

// Owners for GLib and GObject references, so a reference is released on every path out of a
// scope instead of by hand before each return.
//
// A pointer is adopted when the call that returned it hands over a reference (transfer full):
// `adopt(g_file_get_uri(...))`. It is retained when the call only lends it (transfer none) and
// the owner must take a reference of its own: `retain(webkit_web_view_get_context(...))`. A
// newly made GtkWidget or other GInitiallyUnowned starts with a floating reference, which
// `sink` claims. Widgets given to a container belong to the container and get no owner here.

#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>
#include <memory>
#include <string>

namespace tavrix::shell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};
struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
struct GVariantIterFree {
    void operator()(GVariantIter* iter) const noexcept { g_variant_iter_free(iter); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
struct GUriUnref {
    void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
struct GMainContextUnref {
    void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};
struct GSourceUnref {
    void operator()(GSource* source) const noexcept { g_source_unref(source); }
};

template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using GVariantIterPtr = std::unique_ptr<GVariantIter, GVariantIterFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;
using GSourcePtr = std::unique_ptr<GSource, GSourceUnref>;

namespace detail {
template <typename T> struct Owner {
    using type = GObjectPtr<T>;
};
template <> struct Owner<gchar> {
    using type = GCharPtr;
};
template <> struct Owner<GError> {
    using type = GErrorPtr;
};
template <> struct Owner<GVariant> {
    using type = GVariantPtr;
};
template <> struct Owner<GVariantIter> {
    using type = GVariantIterPtr;
};
template <> struct Owner<GBytes> {
    using type = GBytesPtr;
};
template <> struct Owner<GUri> {
    using type = GUriPtr;
};
template <> struct Owner<GMainContext> {
    using type = GMainContextPtr;
};
template <> struct Owner<GSource> {
    using type = GSourcePtr;
};
} // namespace detail

// Takes over the reference the caller already holds (transfer full); null stays null.
template <typename T> [[nodiscard]] typename detail::Owner<T>::type adopt(T* pointer) {
    return typename detail::Owner<T>::type(pointer);
}

// Takes a reference of its own to an object that is only lent (transfer none).
template <typename T> [[nodiscard]] GObjectPtr<T> retain(T* object) {
    if (object != nullptr) {
        g_object_ref(object);
    }
    return GObjectPtr<T>(object);
}

// Claims the floating reference of a new GInitiallyUnowned (or adds one if it was claimed).
template <typename T> [[nodiscard]] GObjectPtr<T> sink(T* object) {
    if (object != nullptr) {
        g_object_ref_sink(object);
    }
    return GObjectPtr<T>(object);
}

// A text returned with transfer full as a std::string; null becomes the empty string.
inline std::string take_string(gchar* text) {
    const GCharPtr owned(text);
    return owned ? std::string{owned.get()} : std::string{};
}

// The GError a call reports through its GError** parameter, freed with the owner:
//   ErrorOut error;
//   if (!g_file_load_contents(file, nullptr, &data, &size, nullptr, error.out())) { ... }
class ErrorOut {
  public:
    ErrorOut() = default;
    ~ErrorOut() { g_clear_error(&m_error); }
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;
    ErrorOut(ErrorOut&&) = delete;
    ErrorOut& operator=(ErrorOut&&) = delete;

    // The slot for the next call; an earlier error is dropped first.
    [[nodiscard]] GError** out() {
        g_clear_error(&m_error);
        return &m_error;
    }
    [[nodiscard]] GError* get() const { return m_error; }
    [[nodiscard]] explicit operator bool() const { return m_error != nullptr; }
    [[nodiscard]] const char* message(const char* fallback = "") const {
        return m_error != nullptr ? m_error->message : fallback;
    }

  private:
    GError* m_error = nullptr;
};

} // namespace tavrix::shell::gtk
