#pragma once

// The downloads of one window. A download is kept only when the window accepts it (its page
// may download, and the download is the top frame's own); any other is cancelled as it starts,
// before anything is written. A kept file is written under a temporary name in the user's
// download folder and moved to its own free name once complete; the window's strip shows its
// progress and its end. A window that goes first hands its downloads to another (hand_over);
// those still running when the last window goes are cancelled, their temporary files removed.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "shell/gtk/web_context.hpp"
#include "shell/gtk/window_layout.hpp"

namespace ventarol::shell::gtk {

class WindowDownloads {
  public:
    // What the window says of a download of `uri`: kept, under `name` when it gives one (else
    // the name the server suggests), or refused. `top_frame_response` tells that it is the top
    // frame's own document arriving as a file.
    struct Verdict {
        bool keep = false;
        std::string name;
    };
    using Acceptance = std::function<Verdict(const char* uri, bool top_frame_response)>;
    // The downloads of another window that takes this one's instead (a popup that shows no page
    // hands its downloads to its opener); null when this window keeps its own.
    using Adopter = std::function<WindowDownloads*()>;

    // The downloads `view` starts come here through `context`, while this lives.
    WindowDownloads(WebContext& context, WebKitWebView* view, WindowLayout& chrome,
                    Acceptance accepts, Adopter adopter = {});
    WindowDownloads(const WindowDownloads&) = delete;
    WindowDownloads& operator=(const WindowDownloads&) = delete;
    // Cancels what is still downloading; its temporary file goes.
    ~WindowDownloads();

    // A response of the top frame's own document is about to become a download: the next
    // download of this view is the top frame's.
    void expect_top_frame_download() { ++expected_; }

    // Whether a download is still under way.
    bool running() const;

    // Hands every download of this window, running or ended, with its row, to `to`, whose strip
    // shows it from then on: a download outlives the window whose page started it.
    void hand_over(WindowDownloads& to);

    // The window shows another document: its refusals get a line of their own.
    void page_changed() { refusals_ = nullptr; }

    // A download of this window's view has started: kept, handed to the adopter, or cancelled.
    void started(WebKitDownload* download);
    // Judges a download by this window's page: kept here, or cancelled with a line in the strip
    // that names the file and the host that asked; one line a document, which counts its
    // refusals after the first, so that a page cannot fill the window with them.
    void judge(WebKitDownload* download, bool top_frame_response);

    // Writes `bytes`, the engine's copy of a document the window shows, as `name` in the
    // download folder (never over a file already there), with a row that says how it ended; no
    // bytes (nullopt) when the engine had no copy to give, which the row reports as a failure.
    void save_copy(const std::string& name, std::optional<std::span<const std::uint8_t>> bytes);

    struct Active;

  private:
    void keep(WebKitDownload* download, std::string name);
    void refused(std::string_view uri);

    WindowLayout& chrome_;
    std::filesystem::path folder_;
    Acceptance accepts_;
    Adopter adopter_;
    unsigned expected_ = 0;
    std::list<std::unique_ptr<Active>> active_;
    // The line that counts the refusals of the shown document, if it has one.
    Active* refusals_ = nullptr;
    WebContext::DownloadRoute route_;
};

}  // namespace ventarol::shell::gtk
