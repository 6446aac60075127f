#pragma once

// Files dropped on the page from another program (a file manager's text/uri-list of file:
// addresses), for which the engine gives the page no files: the window reads them itself and
// gives them to the page in a drop of its own (page_files.hpp), in place of the engine's. Drags
// that start in the program itself, or in a web page of a browser, are the engine's: a page must
// not name the files it gets.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/window_layout.hpp"
#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

class FileDrops {
  public:
    FileDrops(WebKitWebView* view, WindowLayout& layout, TopFrameRule rule);
    FileDrops(const FileDrops&) = delete;
    FileDrops& operator=(const FileDrops&) = delete;

  private:
    bool drop(GdkDragContext* context, int x, int y, guint time);

    static void on_data_received(GtkWidget* widget, GdkDragContext* context, int x, int y,
                                 GtkSelectionData* data, guint info, guint time, gpointer self);
    static gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time,
                            gpointer self);

    WebKitWebView* view_;
    WindowLayout& layout_;
    TopFrameRule rule_;
    // The drag from another program the engine asked the addresses of (while it moves over the
    // page), and those addresses; held so that it is not taken for a later one.
    GObjectPtr<GdkDragContext> drag_;
    std::vector<std::string> uris_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
