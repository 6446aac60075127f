#pragma once

// Tab and Shift+Tab between the page and the window's own parts (notice bar, find bar,
// downloads strip), in the window's order: past the page's last control to the first part below
// it, past the window's last part around into the page at its first control, and the same way
// back. The engine alone lands one part too far when it hands a Tab out of the page (the key
// comes back to the window after the engine has already moved the focus), and a page entered
// by Tab resumes at the control it last had, so Tab from the last part never reached the page's
// first control.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class FocusChain {
  public:
    FocusChain(GtkWindow* window, WebKitWebView* view);
    FocusChain(const FocusChain&) = delete;
    FocusChain& operator=(const FocusChain&) = delete;
    ~FocusChain();

  private:
    static gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer self);
    static void on_page_left_focus(GObject* view, GAsyncResult* result, gpointer self);
    bool key(GdkEventKey* event);
    // Gives the page its focus from its first control (its last one for Shift+Tab).
    void enter_page(GdkEventKey* event);

    GtkWindow* window_;
    WebKitWebView* view_;
    // The time of the last Tab the page was given: when the engine hands it back, the page has
    // moved the focus already.
    guint32 page_tab_time_ = 0;
    bool page_tab_ = false;
    // The Tab that entered the page, given to it once its focus is cleared.
    GdkEventPtr entering_;
    GObjectPtr<GCancellable> cancellable_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
