/*
 * Shows a page's script dialog as a modal GTK message and carries the user's reply back to WebKit.
 * The constructor takes a reference to the script dialog, which stays unanswered until it is
 * closed. A button press and the destructor both end in answer, which sets the result, closes the
 * script dialog and then destroys the widget. Each part is cleared once handled, so a second call
 * does nothing.
 */
#include "shell/gtk/page_message_dialog.hpp"

#include <string_view>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kTitle = "Mensagem desta página ou de uma página incorporada";
constexpr std::string_view kOk = "OK";
constexpr std::string_view kCancel = "Cancelar";

}  // namespace

PageMessageDialog::PageMessageDialog(GtkWindow* parent, WebKitScriptDialog* dialog)
    : dialog_(webkit_script_dialog_ref(dialog)) {
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    // The page's message is passed as an argument to "%s", so percent signs in it, as in "50%
    // off", are not read as a format.
    widget_ = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(widget_), kTitle.data());
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
        gtk_dialog_add_button(GTK_DIALOG(widget_), kCancel.data(), GTK_RESPONSE_CANCEL);
    }
    gtk_dialog_add_button(GTK_DIALOG(widget_), kOk.data(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(widget_), GTK_RESPONSE_ACCEPT);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry_ = gtk_entry_new();
        const char* given = webkit_script_dialog_prompt_get_default_text(dialog);
        gtk_entry_set_text(GTK_ENTRY(entry_), given != nullptr ? given : "");
        gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget_))),
                         entry_, FALSE, FALSE, 0);
    }
    // GTK may destroy the widget together with its parent; the weak pointer then nulls widget_, so
    // that open and answer do not use a freed object.
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    signals_.connect(widget_, "response", G_CALLBACK(on_response), this);
    gtk_widget_show_all(widget_);
    if (entry_ != nullptr) {
        gtk_widget_grab_focus(entry_);
    }
}

PageMessageDialog::~PageMessageDialog() {
    // Disconnected first, so that destroying the widget below cannot call on_response on an object
    // being destroyed.
    signals_.disconnect_all();
    answer(false);
}

void PageMessageDialog::on_response(GtkDialog*, int response, gpointer self) {
    // Closing the window or pressing Escape gives another response code and so counts as
    // cancelled.
    static_cast<PageMessageDialog*>(self)->answer(response == GTK_RESPONSE_ACCEPT);
}

void PageMessageDialog::answer(bool accepted) {
    if (dialog_) {
        switch (webkit_script_dialog_get_dialog_type(dialog_.get())) {
            case WEBKIT_SCRIPT_DIALOG_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog_.get(), accepted ? TRUE : FALSE);
                break;
            case WEBKIT_SCRIPT_DIALOG_PROMPT:
                // A cancelled prompt sets no text, so the script gets null; an accepted empty
                // entry gives it an empty string.
                if (accepted && entry_ != nullptr) {
                    webkit_script_dialog_prompt_set_text(dialog_.get(),
                                                         gtk_entry_get_text(GTK_ENTRY(entry_)));
                }
                break;
            default:
                break;
        }
        // Closing lets the page's script go on, so the result must be set before this.
        webkit_script_dialog_close(dialog_.get());
        dialog_.reset();
    }
    if (widget_ != nullptr) {
        GtkWidget* widget = widget_;
        // The weak pointer is removed while widget_ still names the object, and both members are
        // cleared before the destruction, which may run other handlers.
        g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
        widget_ = nullptr;
        entry_ = nullptr;
        gtk_widget_destroy(widget);
    }
}

}  // namespace ventarol::shell::gtk
