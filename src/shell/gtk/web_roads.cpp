#include "shell/gtk/web_roads.hpp"

#include <libsoup/soup.h>

#include <utility>

#include "platform/open_outside.hpp"
#include "shell/download_rules.hpp"
#include "shell/gtk/browser_keys.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/scheme_route.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kReloadedText[] = "A página parou de funcionar e foi recarregada.";
constexpr char kCrashedAgainText[] =
    "A página parou de funcionar de novo logo depois de ser recarregada.";
constexpr char kReloadButton[] = "Recarregar";
constexpr char kAskTitle[] = "Abrir em outro programa";
constexpr char kAskText[] = "Abrir este endereço em outro programa?";
constexpr char kCancel[] = "Cancelar";
constexpr char kOpen[] = "Abrir";

const char* request_uri(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri != nullptr ? uri : "";
}

bool response_is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    return disposition != nullptr && is_attachment(disposition);
}

}  // namespace

WebRoads::WebRoads(GtkWindow* window, WebKitWebView* view, WebContext& context, RoadHooks hooks)
    : window_(window), view_(view), hooks_(std::move(hooks)), chrome_(view) {
    downloads_.emplace(context, view_, chrome_, [this](const char* uri, bool top_frame_response) {
        return accepts_download(uri, top_frame_response);
    });
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
    // History keys come first: the engine would take Alt+arrows for scrolling. The others are
    // offered to the page first, as in a browser: a key the page keeps (preventDefault) is the
    // page's; WebKit hands back the rest, which then reach the second handler.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_history_key), this);
    g_signal_connect_after(window_, "key-press-event", G_CALLBACK(on_key), this);
}

WebRoads::~WebRoads() {
    if (asking_ != nullptr) {
        GtkWidget* dialog = asking_;
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&asking_));
        gtk_widget_destroy(dialog);
    }
    downloads_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
}

bool WebRoads::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            return leave_by_scheme(decision, action) || open_link_elsewhere(decision, action);
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return decide_new_window(decision,
                                     webkit_navigation_policy_decision_get_navigation_action(
                                         WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            watch_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            return false;
        default:
            return false;
    }
}

// An address the engine does not show never reaches it: it goes to the desktop's handler
// (after the user agreed, for schemes the program does not know), or nowhere, and the page
// stays. `decision` may be null (a new-window request, refused by returning no view).
bool WebRoads::leave_by_scheme(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
    const std::string uri = request_uri(action);
    const auto url = base::Url::parse(uri);
    if (!url) {
        return false;
    }
    switch (scheme_route(url->scheme())) {
        case SchemeRoute::engine:
            return false;
        case SchemeRoute::desktop:
            platform::open_outside(uri);
            break;
        case SchemeRoute::ask:
            ask_before_leaving(uri);
            break;
        case SchemeRoute::never:
            break;
    }
    if (decision != nullptr) {
        webkit_policy_decision_ignore(decision);
    }
    return true;
}

// A new window is judged by the navigation policy before anything is requested for it: a
// refused address has then been handed out, and no window opens.
bool WebRoads::decide_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
    if (leave_by_scheme(decision, action)) {
        return true;
    }
    const auto url = base::Url::parse(request_uri(action));
    if (url && hooks_.on_navigation && !hooks_.on_navigation(*url)) {
        webkit_policy_decision_ignore(decision);
        return true;
    }
    return false;
}

// A link followed with the middle button or with Ctrl held asks for a new window, as in a
// browser; the engine would follow it in place. It is judged like any new-window request and,
// when allowed, opens in a new window of the program.
bool WebRoads::open_link_elsewhere(WebKitPolicyDecision* decision, WebKitNavigationAction* action) {
    constexpr guint kMiddleButton = 2;
    if (webkit_navigation_action_get_navigation_type(action) !=
            WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
        (webkit_navigation_action_get_mouse_button(action) != kMiddleButton &&
         (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) == 0)) {
        return false;
    }
    if (!decide_new_window(decision, action)) {
        webkit_policy_decision_ignore(decision);
        if (hooks_.open_window_at) {
            hooks_.open_window_at(request_uri(action));
        }
    }
    return true;
}

// `window.open` and the context menu's "open in new window" come straight here; links with a
// target were judged already, and judging an allowed address again hands nothing out.
GtkWidget* WebRoads::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto& roads = *static_cast<WebRoads*>(self);
    if (roads.leave_by_scheme(nullptr, action)) {
        return nullptr;
    }
    const auto url = base::Url::parse(request_uri(action));
    if (url && roads.hooks_.on_navigation && !roads.hooks_.on_navigation(*url)) {
        return nullptr;
    }
    WebKitWebView* view = roads.hooks_.open_window ? roads.hooks_.open_window(action) : nullptr;
    return view != nullptr ? GTK_WIDGET(view) : nullptr;
}

// The top frame's own document arriving as a file (an attachment, or a type the engine cannot
// show) is downloaded; a subframe's attachment is not.
void WebRoads::watch_response(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const bool attachment = response_is_attachment(response);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        if (attachment) {
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        }
        return;
    }
    if (attachment || !webkit_response_policy_decision_is_mime_type_supported(decision)) {
        downloads_->expect_top_frame_download();
        webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    }
}

// The engine does not say which frame started a download. The top frame's own document
// arriving as a file is known from its response; a download the page started itself (a
// `download` link, a blob) counts as the top frame's when it has the top page's origin, which a
// frame from another host cannot give it.
bool WebRoads::accepts_download(const char* uri, bool top_frame_response) const {
    const auto page = base::Url::parse(committed_uri_);
    if (!page || !hooks_.downloads_from || !hooks_.downloads_from(*page)) {
        return false;
    }
    if (top_frame_response) {
        return true;
    }
    const auto download = base::Url::parse(uri);
    return download && same_origin_download(*download, *page);
}

// One question at a time: while the user has not answered, further addresses of unknown
// schemes are dropped rather than stacking dialogs.
void WebRoads::ask_before_leaving(const std::string& address) {
    if (asking_ != nullptr) {
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(
        window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kAskText);
    gtk_window_set_title(GTK_WINDOW(dialog), kAskTitle);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", address.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), kCancel, GTK_RESPONSE_CANCEL, kOpen,
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* shown, int response, gpointer text) {
            if (response == GTK_RESPONSE_ACCEPT) {
                platform::open_outside(*static_cast<std::string*>(text));
            }
            gtk_widget_destroy(GTK_WIDGET(shown));
        }),
        new std::string{address},
        +[](gpointer text, GClosure*) { delete static_cast<std::string*>(text); }, GConnectFlags{});
    asking_ = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&asking_));
    gtk_widget_show(dialog);
}

void WebRoads::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* uri = webkit_web_view_get_uri(view);
        static_cast<WebRoads*>(self)->committed_uri_ = uri != nullptr ? uri : "";
    }
}

void WebRoads::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                             gpointer self) {
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        static_cast<WebRoads*>(self)->crashed();
    }
}

void WebRoads::crashed() {
    if (hooks_.page_lost) {
        hooks_.page_lost();
    }
    switch (crash_rule_.crashed(CrashRule::Clock::now())) {
        case CrashAnswer::reload:
            reload();
            chrome_.notice(kReloadedText);
            break;
        case CrashAnswer::ask_user:
            chrome_.notice(kCrashedAgainText, kReloadButton, [this] {
                crash_rule_.reloaded_by_user(CrashRule::Clock::now());
                reload();
            });
            break;
    }
}

// The page last shown, from the engine's history when it has one.
void WebRoads::reload() {
    if (!committed_uri_.empty()) {
        webkit_web_view_load_uri(view_, committed_uri_.c_str());
    } else {
        webkit_web_view_reload(view_);
    }
}

void WebRoads::run_action(BrowserAction action) {
    switch (action) {
        case BrowserAction::reload:
            chrome_.hide_notice();
            webkit_web_view_reload(view_);
            break;
        case BrowserAction::back:
            webkit_web_view_go_back(view_);
            break;
        case BrowserAction::forward:
            webkit_web_view_go_forward(view_);
            break;
        case BrowserAction::zoom_in:
            webkit_web_view_set_zoom_level(view_,
                                           next_zoom(webkit_web_view_get_zoom_level(view_), true));
            break;
        case BrowserAction::zoom_out:
            webkit_web_view_set_zoom_level(view_,
                                           next_zoom(webkit_web_view_get_zoom_level(view_), false));
            break;
        case BrowserAction::zoom_reset:
            webkit_web_view_set_zoom_level(view_, 1.0);
            break;
        case BrowserAction::print: {
            const GObjectPtr<WebKitPrintOperation> print{webkit_print_operation_new(view_)};
            webkit_print_operation_run_dialog(print.get(), window_);
            break;
        }
        case BrowserAction::find:
            chrome_.open_find();
            break;
    }
}

gboolean WebRoads::on_history_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto action = browser_action(event->keyval, static_cast<GdkModifierType>(event->state));
    if (action != BrowserAction::back && action != BrowserAction::forward) {
        return FALSE;
    }
    static_cast<WebRoads*>(self)->run_action(*action);
    return TRUE;
}

gboolean WebRoads::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto action = browser_action(event->keyval, static_cast<GdkModifierType>(event->state));
    if (!action) {
        return FALSE;
    }
    static_cast<WebRoads*>(self)->run_action(*action);
    return TRUE;
}

gboolean WebRoads::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
    if (event->type != GDK_BUTTON_PRESS) {
        return FALSE;
    }
    const auto action = button_action(event->button);
    if (!action) {
        return FALSE;
    }
    static_cast<WebRoads*>(self)->run_action(*action);
    return TRUE;
}

gboolean WebRoads::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    if ((event->state & GDK_CONTROL_MASK) == 0) {
        return FALSE;
    }
    auto& roads = *static_cast<WebRoads*>(self);
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) {
        dy = -1;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        dy = 1;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        double dx = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
    }
    if (dy < 0) {
        roads.run_action(BrowserAction::zoom_in);
    } else if (dy > 0) {
        roads.run_action(BrowserAction::zoom_out);
    }
    return TRUE;
}

}  // namespace ventarol::shell::gtk
