#pragma once

// The one place where a web view's policy signals meet the decision of shell/web_decision.hpp:
// each signal's WebKit objects become a `WebRequest`, and the answer becomes WebKit calls. No
// other file of the GTK shell connects these signals.
//
// What each signal becomes, and the answers applied to it:
// - decide-policy, NAVIGATION_ACTION: `navigation` (a link clicked with Ctrl or the middle button
//   asks for a window of its own); follow, ignore, guard_top_frame, hand_out_to_browser,
//   hand_out_to_desktop, ask_then_hand_out, open_new_window.
// - decide-policy, NEW_WINDOW_ACTION: `new_window`; follow (WebKit then emits create), ignore,
//   hand_out_to_browser, hand_out_to_desktop, ask_then_hand_out.
// - create: `create`; open_new_window returns the view of a popup, any other answer none.
// - decide-policy, RESPONSE: `response` (the top frame's is the main frame's main resource);
//   follow, ignore, hand_out_to_browser, download.
// - user-message-received, the extension's report of a stopped request: `top_frame_stopped`;
//   hand_out_to_browser or nothing. Its reports of page calls beginning and ending
//   (call_reports.hpp) and of a link to a data: file that a frame activated
//   (download_report.hpp) go into the page's state, to name who made the requests below and the
//   download the link starts.
// - load-failed: `load_failed`; ignore keeps the page (no error page), follow lets the engine
//   show its error page.
// - script-dialog (alert, confirm, prompt; beforeunload is the window's) and print: `page_dialog`;
//   show_dialog lets the engine go on, refuse_dialog answers as a cancelled dialog would,
//   show_own_dialog shows the message in the program's own dialog (page_message_dialog.hpp).
// - permission-request: `permission`, one request per kind it asks for (a camera and microphone
//   call: both), folded by `permission_for_kinds`: allow, deny, or ask the user about the kinds
//   not answered yet. WebKitGTK says neither which frame nor which origin asked: the extension's
//   reports of the page calls that can ask (user-message-received, call_reports.hpp) say it for
//   the clipboard and the location, and for script-dialog and print (`WebRequest::requester`).
//   For a request no report names, the decision reads whether a frame of another origin is in
//   the page (PageState::foreign_frames): the response of every frame's document passes
//   decide-policy, and a document restored from the back/forward cache, whose frames come back
//   without one, counts as holding such frames.
//
// Downloads come to the window from the web context (web_context.cpp) and are judged by the same
// decision (WebSignal::download_started). The user's input (a button or key press the view
// received, kept in the run's state, shell/run_state.hpp) is what a hand-out may use once: the
// decision says what it spends, and it is spent as said. The page's state (shell/page_state.hpp) is
// the window's; this file feeds it what the policy signals say of the page's documents and frames,
// and the user's input.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/navigation_guard.hpp"
#include "shell/gtk/page_message_dialog.hpp"
#include "shell/page_state.hpp"
#include "shell/run_state.hpp"
#include "shell/web_decision.hpp"

namespace ventarol::shell::gtk {

struct DecisionHooks {
    // Opens a window of the program for a `create` request already judged; returns its web view
    // (whose creation WebKit then completes), or null.
    std::function<WebKitWebView*(WebKitNavigationAction*)> open_window;
    // Opens a window of the program showing `uri`, already judged.
    std::function<void(const std::string& uri)> open_window_at;
    // The top frame's response is about to become a download.
    std::function<void()> expect_top_frame_download;
    // Asks the user about a permission request already judged, for the kinds named, on the page
    // of `host`; the request is answered later.
    std::function<void(WebKitPermissionRequest*, std::vector<PermissionKind>, std::string host)>
        ask_permission;
};

class NavigationDecisions {
  public:
    // `refused`: where a web address the top frame may not show goes when it is handed out.
    // `page`: the window's state of its page, which must outlive this; `run`: the state its
    // windows share (the user's act, the permissions answered).
    NavigationDecisions(GtkWindow* window, WebKitWebView* view, WebRules rules,
                        RefusedNavigation refused, PageState& page, std::shared_ptr<RunState> run,
                        DecisionHooks hooks);
    NavigationDecisions(const NavigationDecisions&) = delete;
    NavigationDecisions& operator=(const NavigationDecisions&) = delete;
    ~NavigationDecisions();

    const WebRules& rules() const { return rules_; }

    // Judges a permission request and answers it, or hands it to `ask_permission`.
    void permission(WebKitPermissionRequest* request);

  private:
    struct Question;

    bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    WebRequest navigation_request(WebKitNavigationAction* action, WebSignal signal,
                                  const std::string& uri) const;
    // Applies an answer that drops or keeps a request; true when `decision` was taken.
    bool apply(Decision decided, const std::string& uri, WebKitPolicyDecision* decision);
    bool question_open() const;
    void hand_out(WebAnswer to, const std::string& uri);
    void ask_before_handing_out(const std::string& uri);
    void stopped(const std::string& uri);
    // Who made a permission request, as the extension's reports tell; found once per request.
    Requester requester(WebKitPermissionRequest* request);

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                   GError* error, gpointer self);
    static gboolean on_input(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                     gpointer self);
    static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* print, gpointer self);
    // The answer about a page's dialog, its act spent.
    WebAnswer page_dialog(PageDialog dialog);

    GtkWindow* window_;
    WebKitWebView* view_;
    WebRules rules_;
    RefusedNavigation refused_;
    PageState& page_;
    DecisionHooks hooks_;
    // Top-frame navigations the web process stops if they are the top frame's, with whether the
    // engine said the user caused them.
    PendingAddresses guarded_;
    std::shared_ptr<RunState> run_;
    std::unique_ptr<Question> question_;  // the open question about an unknown scheme, if any
    std::unique_ptr<PageMessageDialog> message_;  // the page's message in the program's dialog
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
