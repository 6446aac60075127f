#pragma once

// The downloads of one window. A download is kept only when the window's top frame asked for
// it while showing a page the window takes downloads from; any other is cancelled as it starts,
// before anything is written. A kept file is written under a temporary name in the user's
// download folder and moved to its own free name once complete; the window's strip shows its
// progress and its end.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "shell/gtk/window_chrome.hpp"

namespace ventarol::shell::gtk {

class WindowDownloads {
  public:
    // Whether the page the window shows (its committed address) may download.
    using PageCheck = std::function<bool()>;

    WindowDownloads(WebKitWebContext* context, WebKitWebView* view, WindowChrome& chrome,
                    PageCheck page_may_download);
    WindowDownloads(const WindowDownloads&) = delete;
    WindowDownloads& operator=(const WindowDownloads&) = delete;
    // Cancels what is still downloading; its temporary file goes.
    ~WindowDownloads();

    // A response of the top frame's own document is about to become a download: the next
    // download of this view is the top frame's.
    void expect_top_frame_download() { ++expected_; }

    struct Active;

  private:
    static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    void start(WebKitDownload* download);

    WebKitWebContext* context_;
    WebKitWebView* view_;
    WindowChrome& chrome_;
    PageCheck page_may_download_;
    unsigned expected_ = 0;
    std::list<std::unique_ptr<Active>> active_;
};

}  // namespace ventarol::shell::gtk
