#pragma once

// A question of the program's own over a window: a modal dialog with two answers, the first the
// default (Enter and Escape choose it). The answer reaches the callback once; a question dropped
// before it is answered closes its dialog and answers nothing.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string_view>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

struct QuestionText {
    std::string_view title;
    std::string_view text;
    std::string_view stay;   // the default answer
    std::string_view leave;  // labels may hold a mnemonic ("_Sair")
};

class WindowQuestion {
  public:
    // `answered(true)` when the user chose `leave`, `answered(false)` for anything else. It may
    // drop the question.
    WindowQuestion(GtkWindow* parent, const QuestionText& text,
                   std::function<void(bool leave)> answered);
    WindowQuestion(const WindowQuestion&) = delete;
    WindowQuestion& operator=(const WindowQuestion&) = delete;
    ~WindowQuestion();

    bool open() const { return dialog_ != nullptr; }

  private:
    static void on_response(GtkDialog* dialog, int response, gpointer self);

    GtkWidget* dialog_ = nullptr;  // nulled when GTK finalises it
    std::function<void(bool)> answered_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
