/*
 * Shows a modal GTK message dialog and turns its response signal into one call of the callback.
 * The constructor returns at once, so the answer comes later, from the main loop. The response
 * handler and the destructor both detach the signal and the weak pointer before they destroy the
 * dialog, so whichever runs first leaves the other nothing to do.
 */
#include "shell/gtk/window_question.hpp"

#include <string>
#include <utility>

#include "shell/gtk/accessible_names.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr int kStay = 1;
constexpr int kLeave = 2;

}  // namespace

WindowQuestion::WindowQuestion(GtkWindow* parent, const QuestionText& text,
                               std::function<void(bool leave)> answered)
    : answered_(std::move(answered)) {
    // The text is passed through "%s" so that a percent sign in it is not read as a format.
    dialog_ = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", std::string{text.text}.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog_), std::string{text.title}.c_str());
    set_accessible_name(dialog_, text.title);  // else it is heard as "Question"
    // Added with their mnemonics; the default answer last, where the desktop puts the default.
    gtk_dialog_add_button(GTK_DIALOG(dialog_), std::string{text.leave}.c_str(), kLeave);
    gtk_dialog_add_button(GTK_DIALOG(dialog_), std::string{text.stay}.c_str(), kStay);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kStay);
    // The dialog can also go with its parent window; dialog_ then becomes null and the destructor
    // skips it.
    g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
    signals_.connect(dialog_, "response", G_CALLBACK(on_response), this);
    gtk_widget_show(dialog_);
}

WindowQuestion::~WindowQuestion() {
    signals_.disconnect_all();
    if (dialog_ != nullptr) {
        GtkWidget* dialog = dialog_;
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
        gtk_widget_destroy(dialog);
    }
}

// Escape and the window's own close button answer GTK_RESPONSE_DELETE_EVENT: the default.
void WindowQuestion::on_response(GtkDialog* dialog, int response, gpointer self) {
    auto& question = *static_cast<WindowQuestion*>(self);
    // A copy, because the callback may delete the question, and answered_ with it, while it runs.
    const auto answered = question.answered_;
    question.signals_.disconnect_all();
    g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&question.dialog_));
    question.dialog_ = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    answered(response == kLeave);  // may drop the question
}

}  // namespace ventarol::shell::gtk
