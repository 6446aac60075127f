#pragma once

// The address of the link under the pointer, shown in a small label over the bottom-left corner
// of the page as browsers do. The label lies over the page without taking room from it, and
// lets every click and movement through to the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class LinkPreview {
  public:
    // The widget's name, for the theme and for finding it in the window.
    static constexpr std::string_view kWidgetName = "link-preview";

    // Adds the label to `overlay`, the overlay the view `view` is in.
    LinkPreview(WebKitWebView* view, GtkOverlay* overlay);
    LinkPreview(const LinkPreview&) = delete;
    LinkPreview& operator=(const LinkPreview&) = delete;

  private:
    static void on_mouse_target(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                                gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_leave(GtkWidget* view, GdkEventCrossing* event, gpointer self);

    GtkWidget* label_;  // owned by the overlay
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
