// The native save dialog of the Linux backend. GtkFileChooserNative goes through the desktop
// portal where there is one, so sandboxed and non-GNOME desktops show their own dialog.
#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/PlatformGtk.hpp"

#include <memory>

namespace tavrix::shell::gtk {

namespace {

using Done = std::function<void(Result<std::optional<std::string>>)>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Takes back the callback allocated when the dialog was shown, so it is freed on every path
    // out of here.
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    // The reference the dialog was made with ends with its answer.
    const auto owned = adopt(dialog);
    // Stays empty on cancel or close, which reaches the caller as a successful result without a
    // path, not as an error.
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (const auto chosen = adopt(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)))) {
            path = std::string{chosen.get()};
        }
    }
    (*done)(std::move(path));
}

} // namespace

// Returns as soon as the dialog is shown; the answer comes later through on_response. A native
// dialog is not a widget that GTK keeps alive, so the reference made here is deliberately left
// open until that handler adopts it.
void PlatformGtk::choose_save_path_impl(
    const SaveDialogOptions& options,
    std::function<void(Result<std::optional<std::string>>)> done) {
    GtkWindow* parent = m_app ? gtk_application_get_active_window(m_app.get()) : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        downloads != nullptr) {
        gtk_file_chooser_set_current_folder(chooser, downloads);
    }
    if (!options.suggested_name.empty()) {
        gtk_file_chooser_set_current_name(chooser, options.suggested_name.c_str());
    }
    for (const auto& kind : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, kind.name.c_str());
        // Extensions are expected without a dot: "png" becomes the pattern "*.png", while ".png"
        // would become "*..png" and miss ordinary files.
        for (const auto& extension : kind.extensions) {
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        }
        // The new filter has a floating reference that the chooser takes over, so it needs no
        // release here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

} // namespace tavrix::shell::gtk
