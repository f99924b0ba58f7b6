#include "shell/gtk/missing_runtime_dialog.h"

#include <gtk/gtk.h>

#include <string>

namespace pos::shell::gtk {
namespace {

// Opens the link in the user's default browser; a failure to do so is ignored, as is the link
// text's own default handling (it would only warn).
gboolean open_link(GtkLabel* label, const gchar* uri, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(label));
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri, GDK_CURRENT_TIME,
                           nullptr);
    return TRUE;
}

void connect_links(GtkWidget* widget, gpointer) {
    if (GTK_IS_LABEL(widget)) g_signal_connect(widget, "activate-link", G_CALLBACK(open_link), nullptr);
}

}  // namespace

void show_missing_runtime_dialog(std::string_view markup) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // The toolkit no longer shows the message type's icon by itself; the image slot that it keeps
    // for that is the only way to put the error icon beside the text.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(icon);
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), std::string(markup).c_str());
    gtk_container_foreach(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                          connect_links, nullptr);
    // Escape and the close box end the dialog like OK; which of them did is of no interest.
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace pos::shell::gtk
