#pragma once

// The window's own answer to a page's file input: a native chooser in front of the window,
// whose files reach the input whether or not it is still in the page (an upload library's input
// made by script and never added, or removed right after its click). The request is held until
// the user chose or cancelled, so that the engine keeps the input's side of it alive meanwhile.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

class FileChooser {
  public:
    FileChooser(GtkWindow* window, WebKitWebView* view);
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

  private:
    void run(WebKitFileChooserRequest* request);
    void answer(int response);
    // Cancels the open request, if any, and drops its chooser.
    void cancel();

    static gboolean on_run(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer self);
    static void on_response(GtkNativeDialog* dialog, int response, gpointer self);

    GtkWindow* window_;
    GObjectPtr<WebKitFileChooserRequest> request_;
    GObjectPtr<GtkFileChooserNative> chooser_;
    SignalConnections signals_;
    SignalConnections chooser_signals_;
};

}  // namespace ventarol::shell::gtk
