#pragma once

// The program's one web context, and everything set on it once: the web data and cache folders
// (the user's alone before the engine writes to them), the cookie store, the local-content and
// stopped schemes, the web process extension, the engine's sandbox with its writable folders,
// and the one handler of started downloads, which hands each download to the window whose view
// started it.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "settings/packaged_content.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/web_extension_folder.hpp"
#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

class WebContext {
  public:
    using DownloadStarted = std::function<void(WebKitDownload* download)>;

    // Sends the downloads of one view to its window while it lives.
    class DownloadRoute {
      public:
        DownloadRoute() = default;
        DownloadRoute(DownloadRoute&& other) noexcept = default;
        DownloadRoute& operator=(DownloadRoute&& other) noexcept;
        DownloadRoute(const DownloadRoute&) = delete;
        DownloadRoute& operator=(const DownloadRoute&) = delete;
        ~DownloadRoute();

      private:
        friend class WebContext;
        using Routes = std::map<WebKitWebView*, DownloadStarted>;
        DownloadRoute(std::weak_ptr<Routes> routes, WebKitWebView* view)
            : routes_(std::move(routes)), view_(view) {}
        void release();

        std::weak_ptr<Routes> routes_;
        WebKitWebView* view_ = nullptr;
    };

    // `identifier` names the data and cache folders; `content` and `extension` must outlive the
    // context. `rule`: what the top frame of every window may show, judged by the windows and,
    // before a request leaves, by the web processes (navigation_guard.hpp). `sandboxed`: the web
    // processes run in the engine's sandbox.
    WebContext(const std::string& identifier, const settings::PackagedContent& content,
               const WebExtensionFolder& extension, TopFrameRule rule, bool sandboxed);
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return context_.get(); }

    // The rule the web processes were given, which the windows judge by too.
    const TopFrameRule& top_frame_rule() const { return rule_; }
    // Where the engine keeps the site's data (storage, databases, cookies).
    const std::filesystem::path& data_folder() const { return data_folder_; }

    // Where downloads are saved: the folder the sandbox lets the web processes write to.
    const std::filesystem::path& download_folder() const { return download_folder_; }

    // Every download that `view` starts goes to `started` until the route goes. A download of a
    // view without a route (or of none) is cancelled before anything is written.
    [[nodiscard]] DownloadRoute route_downloads(WebKitWebView* view, DownloadStarted started);

  private:
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                    gpointer self);

    TopFrameRule rule_;
    std::filesystem::path data_folder_;
    std::filesystem::path download_folder_;
    GObjectPtr<WebKitWebContext> context_;
    std::shared_ptr<DownloadRoute::Routes> routes_ = std::make_shared<DownloadRoute::Routes>();
    SignalConnections signals_;  // after context_: disconnected before it goes
};

}  // namespace ventarol::shell::gtk
