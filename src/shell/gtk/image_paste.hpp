#pragma once

// Images pasted into the page (Ctrl+V, Shift+Insert), for which the engine's paste event holds
// no file: the window takes the clipboard's image (image/png first, else another image/* type)
// as it was put there and gives it to the page in a paste event of its own, as the file
// "image.<type>" (page_files.hpp). The engine's own paste still happens first when it carries
// something (the clipboard's text); one that carries nothing is kept from the page, which then
// sees the one paste of the image.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/gtk/gobject.hpp"
#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

class ImagePaste {
  public:
    // `manager`: the view's, which gets the script that keeps empty pastes from the page.
    ImagePaste(WebKitWebView* view, WebKitUserContentManager* manager, TopFrameRule rule);
    ImagePaste(const ImagePaste&) = delete;
    ImagePaste& operator=(const ImagePaste&) = delete;

    // What the clipboard's answers need; they may come after the window has gone.
    struct Page {
        WebKitWebView* view;
        TopFrameRule rule;
    };

  private:
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);

    std::shared_ptr<Page> page_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
