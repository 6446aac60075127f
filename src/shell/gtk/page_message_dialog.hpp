#pragma once

// The program's own dialog for a page's alert, confirm or prompt, shown where the engine cannot
// say which frame asked (a frame of another origin is in the page): it names no address, so that
// no frame's message passes for the site's. One at a time; the page's script waits for it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class PageMessageDialog {
  public:
    // Shows `dialog`'s message over `parent` and answers it when the user does.
    PageMessageDialog(GtkWindow* parent, WebKitScriptDialog* dialog);
    PageMessageDialog(const PageMessageDialog&) = delete;
    PageMessageDialog& operator=(const PageMessageDialog&) = delete;
    // A dialog still open is answered as cancelled.
    ~PageMessageDialog();

    bool open() const { return widget_ != nullptr; }

  private:
    static void on_response(GtkDialog* widget, int response, gpointer self);
    void answer(bool accepted);

    ScriptDialogPtr dialog_;
    GtkWidget* widget_ = nullptr;  // nulled when GTK finalises it
    GtkWidget* entry_ = nullptr;   // a prompt's
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
