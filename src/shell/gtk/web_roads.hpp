#pragma once

// The roads a page takes besides showing itself in its window, as a browser's window offers
// them: addresses of schemes the engine does not show, new windows, downloads, a web process
// that dies, and the browser keys (reload, history, zoom, print, find).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/url.hpp"
#include "shell/crash_rule.hpp"
#include "shell/gtk/browser_keys.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/window_chrome.hpp"
#include "shell/window.hpp"

namespace ventarol::shell::gtk {

struct RoadHooks {
    // The window's navigation policy (empty: every address is followed).
    NavigationHandler on_navigation;
    // Whether a page of this address may download (empty: none may).
    std::function<bool(const base::Url&)> downloads_from;
    // Opens a new window of the program for a new-window request already judged; returns its
    // web view (whose creation WebKit then completes), or null.
    std::function<WebKitWebView*(WebKitNavigationAction*)> open_window;
    // Opens a new window of the program showing `uri`, already judged.
    std::function<void(const std::string& uri)> open_window_at;
    // The page died: calls it still has pending must not be answered to what comes next.
    std::function<void()> page_lost;
};

class WebRoads {
  public:
    WebRoads(GtkWindow* window, WebKitWebView* view, WebContext& context, RoadHooks hooks);
    WebRoads(const WebRoads&) = delete;
    WebRoads& operator=(const WebRoads&) = delete;
    ~WebRoads();

    GtkWidget* root() const { return chrome_.root(); }

    // Whether the window has shown a page other than an empty one.
    bool shown_a_page() const { return !committed_uri_.empty() && committed_uri_ != "about:blank"; }

    // Runs after the window's own navigation decision; true when this took the decision.
    bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  private:
    bool leave_by_scheme(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
    bool decide_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
    bool open_link_elsewhere(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
    void watch_response(WebKitResponsePolicyDecision* decision);
    bool accepts_download(const char* uri, bool top_frame_response) const;
    void run_action(BrowserAction action);
    void reload();
    void crashed();
    void ask_before_leaving(const std::string& address);

    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              gpointer self);
    static gboolean on_history_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);

    GtkWindow* window_;
    WebKitWebView* view_;
    RoadHooks hooks_;
    WindowChrome chrome_;
    std::string committed_uri_;
    CrashRule crash_rule_;
    std::optional<WindowDownloads> downloads_;
    GtkWidget* asking_ = nullptr;  // the open question about an unknown scheme, if any
};

}  // namespace ventarol::shell::gtk
