#pragma once

// A GTK window with a WebKit web view filling it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/context.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/browser_actions.hpp"
#include "shell/gtk/client_certificate.hpp"
#include "shell/gtk/crash_recovery.hpp"
#include "shell/gtk/desktop_notifications.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/file_chooser.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/focus_chain.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/image_paste.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/navigation_decisions.hpp"
#include "shell/gtk/permission_question.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/window_layout.hpp"
#include "shell/gtk/window_question.hpp"
#include "shell/page_state.hpp"
#include "shell/window.hpp"

namespace ventarol::shell::gtk {

class WebWindow;

// What a window takes from its application.
struct WindowServices {
    WebContext* web_context = nullptr;
    const std::optional<settings::WindowIcon>* icon = nullptr;
    const std::vector<std::string>* page_scripts = nullptr;
    // Where answers to the page are handed to the main thread.
    std::shared_ptr<MainThread> main_thread;
    // The client certificates chosen in this run, shared by every window.
    std::shared_ptr<CertificateChoices> certificate_choices;
    // Delivers one relayed bridge message of this window.
    std::function<void(std::string_view message, const CallSite& site, Responder responder)>
        on_call;
    // Told each time the window's top frame has committed a page.
    std::function<void(WebWindow& window)> on_page_shown;
    // Told once the window has been destroyed (after its listeners saw `closed`).
    std::function<void(const std::string& label)> on_destroyed;
};

// The engine of a WebKit web view: its user agent lives in the view's settings.
class WebKitEngine final : public Engine, public UserAgentCapability {
  public:
    explicit WebKitEngine(WebKitSettings* settings) : settings_(settings) {}
    UserAgentCapability* user_agent() override { return this; }
    base::Result<std::string> get() override;
    base::Result<void> set(const std::string& user_agent) override;

  private:
    WebKitSettings* settings_;
};

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
  public:
    // Creates the window, starts loading its page and shows it.
    static std::shared_ptr<WebWindow> open(WindowSpec spec, WindowServices services);
    WebWindow(WindowSpec spec, WindowServices services);
    ~WebWindow() override;

    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Window
    const std::string& label() const override { return spec_.label; }
    void with_engine(const std::function<void(Engine&)>& fn) override;
    void add_event_listener(WindowEventListener listener) override;

    // Closes the window at once, whatever its page says; a main window closes its popups with
    // it.
    void close() override;
    // What the window's close button does. A popup's page may keep it open (beforeunload); its
    // downloads go on in its main window. A main window asks for every window of its own: the
    // downloads running in any of them, then each page; it closes, with its popups, once all
    // agreed, and stays, with every page that has not closed, as soon as one answer is to stay.
    void close_with_care();
    // Tells the user `text` in the notice bar, until they close it.
    void show_notice(const std::string& text);
    // Stops the pages of this window and of its popups from loading further.
    void stop_loading();

  private:
    // `related`: the web view of the window whose page asked for this one, whose web process,
    // settings and policies it shares; it then shows the page that view's request names.
    void build(WebKitWebView* related = nullptr);
    void make_toplevel();
    void make_view(WebKitWebView* related);
    void make_parts();
    void connect_signals(bool popup);
    // A popup sharing this one's web process, settings and policies; WebKit or the caller
    // loads its page and shows it.
    std::shared_ptr<WebWindow> open_popup();
    // The main window this one belongs to (itself for a main window); null while it goes.
    std::shared_ptr<WebWindow> main_window();
    // This main window and its popups still open, in the order they opened.
    std::vector<std::shared_ptr<WebWindow>> own_windows();
    bool asking() const { return question_ && question_->open(); }
    // The steps of a main window's close (close_with_care): each page in turn is asked whether
    // it may close (webkit_web_view_try_close); its `close` then asks the next.
    void close_all_with_care();
    void ask_pages();
    void ask_next_page();
    void stop_closing();
    // A popup going: its downloads move to its main window, and a close of that window that
    // waits for this page's answer goes on.
    void popup_gone();
    // Whether the window has shown a page other than an empty one.
    bool shown_a_page() const { return !page_.document.empty() && page_.document != "about:blank"; }
    WindowDownloads::Verdict accepts_download(const char* uri, bool top_frame_response);
    // The downloads of the window that takes this one's: its opener's, while this popup has
    // shown no page (a link or window.open to an attachment); the popup then goes.
    WindowDownloads* downloads_adopter();
    void page_lost();
    void emit(WindowEvent event);
    void destroyed();
    void receive_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void ask_before_leaving(WebKitScriptDialog* dialog);
    void committed();
    void offer_pdf_actions();
    void save_pdf();

    static void on_realize(GtkWidget* widget, gpointer self);
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                     gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    static void on_ready_to_show(WebKitWebView* view, gpointer self);
    static void on_close_request(WebKitWebView* view, gpointer self);
    static void on_title(WebKitWebView* view, GParamSpec* spec, gpointer self);
    static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                         gpointer self);
    static void on_notification_clicked(WebKitNotification* notification, gpointer self);

    WindowSpec spec_;
    WindowServices services_;
    std::vector<WindowEventListener> listeners_;
    GtkWidget* window_ = nullptr;    // owned by GTK's list of toplevels until destroyed
    WebKitWebView* view_ = nullptr;  // owned by the window it is in
    GObjectPtr<WebKitUserContentManager> content_manager_;
    GObjectPtr<WebKitSettings> settings_;
    std::optional<WebKitEngine> engine_;
    // What the window knows of the document it shows; updated by `committed` and the decisions.
    PageState page_;
    // The window's parts, made with the view and dropped as the window goes.
    std::unique_ptr<WindowLayout> layout_;
    std::unique_ptr<PermissionQuestions> permission_questions_;
    std::unique_ptr<NavigationDecisions> decisions_;
    std::unique_ptr<CrashRecovery> crash_recovery_;
    std::unique_ptr<BrowserActions> actions_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<ClientCertificates> certificates_;
    std::unique_ptr<FocusChain> focus_chain_;
    std::optional<WindowDownloads> downloads_;
    std::unique_ptr<FileChooser> file_chooser_;
    std::unique_ptr<FileDrops> file_drops_;
    std::unique_ptr<ImagePaste> image_paste_;
    // The open question before closing, if any.
    std::unique_ptr<WindowQuestion> question_;
    // The window whose page opened this one, if any.
    std::weak_ptr<WebWindow> opener_;
    // The user's unspent act and the permissions answered: shared with the windows this one
    // opened, and with its opener.
    std::shared_ptr<RunState> run_ = std::make_shared<RunState>();
    // A main window: the windows its pages, and its popups' pages, opened; they close with it.
    std::vector<std::shared_ptr<WebWindow>> popups_;
    unsigned popups_opened_ = 0;
    // A popup: the main window that holds it.
    std::weak_ptr<WebWindow> main_;
    // A main window being closed with care: the windows whose pages are still to be asked.
    std::optional<std::vector<std::weak_ptr<WebWindow>>> closing_;
    // This page is being asked on behalf of its main window's close: agreeing does not close
    // it by itself.
    bool asked_for_main_ = false;
    // Set as the window is destroyed.
    bool leaving_ = false;
    // Opened by a page, held by a main window.
    bool popup_ = false;
    // Cleared when the page's web process dies: its pending calls are then not answered.
    std::shared_ptr<std::atomic<bool>> page_alive_ = std::make_shared<std::atomic<bool>>(true);
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
