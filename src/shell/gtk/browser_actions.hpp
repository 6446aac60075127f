#pragma once

// The browser habits of a window: reload, history, zoom, print, find and stop from the keyboard,
// the mouse's back and forward buttons and Ctrl with the wheel, as in a browser; the address of
// the link under the pointer; and the page menu's item that copies the page's address.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "shell/gtk/browser_keys.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/link_preview.hpp"
#include "shell/gtk/page_menu.hpp"
#include "shell/gtk/window_layout.hpp"

namespace ventarol::shell::gtk {

class BrowserActions {
  public:
    // `showing_pdf` tells whether the view's top document is a PDF, which its viewer prints.
    BrowserActions(GtkWindow* window, WebKitWebView* view, WindowLayout& layout,
                   std::function<bool()> showing_pdf);
    BrowserActions(const BrowserActions&) = delete;
    BrowserActions& operator=(const BrowserActions&) = delete;

    // Whether the action applied: Escape does nothing while no page loads and no find bar is
    // open, and is then left to whatever else takes it.
    bool run(BrowserAction action);

  private:
    void print();
    void print_pdf();
    static gboolean on_history_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);

    GtkWindow* window_;
    WebKitWebView* view_;
    WindowLayout& layout_;
    std::function<bool()> showing_pdf_;
    LinkPreview link_preview_;
    PageMenu page_menu_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
