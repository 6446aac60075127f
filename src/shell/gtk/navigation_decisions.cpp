/*
 * Judges what the web view asks for and carries out the answer. Each signal handler describes its
 * event as a WebRequest, decide() picks an answer by the rules, and the handler translates it into
 * WebKit's terms or into a hand-out, a question or a hook. Three pieces of state link the events:
 * run_ holds the user's unused act and remembered permissions, page_ the current document with its
 * frames and reported calls, and guarded_ the gestures of top-frame navigations, which are wanted
 * again when the response arrives or the extension reports the address stopped.
 */
#include "shell/gtk/navigation_decisions.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <utility>

#include "base/url.hpp"
#include "platform/open_outside.hpp"
#include "shell/download_rules.hpp"
#include "shell/gtk/accessible_names.hpp"
#include "shell/gtk/call_reports.hpp"
#include "shell/gtk/download_report.hpp"
#include "shell/requester.hpp"
#include "shell/scheme_route.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kAskTitle[] = "Abrir em outro programa";
constexpr char kAskText[] = "Abrir este endereço em outro programa?";
constexpr char kCancel[] = "Cancelar";
constexpr char kOpen[] = "Abrir";
// The question's address wraps within this many characters a line.
constexpr int kAddressWidth = 60;
constexpr guint kMiddleButton = 2;
// Who made a permission request, kept on it for when it is judged again after a question.
constexpr char kRequesterKey[] = "ventarol-requester";

// A missing request or address becomes an empty string, so callers never build a std::string from
// null.
std::string request_uri(WebKitURIRequest* request) {
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return uri != nullptr ? uri : "";
}

// A response without HTTP headers, or without this one, counts as no attachment.
bool response_is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    return disposition != nullptr && is_attachment(disposition);
}

// A link followed with Ctrl held or with the middle button asks for a window of its own, as in a
// browser; the engine would follow it in place.
bool link_in_new_window(WebKitNavigationAction* action) {
    // The type is tested first, so Ctrl held during a reload or a form submission does not ask for
    // a window.
    return webkit_navigation_action_get_navigation_type(action) ==
               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           (webkit_navigation_action_get_mouse_button(action) == kMiddleButton ||
            (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0);
}

// The kinds a permission request asks for; none when the program offers none of them (screen
// sharing, say).
std::vector<PermissionKind> permission_kinds(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return {PermissionKind::notifications};
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return {PermissionKind::clipboard_read};
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return {PermissionKind::geolocation};
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Tested before camera and microphone, so a screen capture yields no kinds even if it asks
        // for sound as well.
        if (webkit_user_media_permission_is_for_display_device(media)) {
            return {};
        }
        // A request for both devices gives camera and microphone, which permission() judges one by
        // one although WebKit takes a single answer for the request.
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_video_device(media)) {
            kinds.push_back(PermissionKind::camera);
        }
        if (webkit_user_media_permission_is_for_audio_device(media)) {
            kinds.push_back(PermissionKind::microphone);
        }
        return kinds;
    }
    return {};
}

// The reported call a permission request can come from; none for the kinds no call is reported
// for (notifications, which the engine refuses to a frame of another origin itself; the camera
// and microphone, whose request was not seen to reach the window inside the call).
std::optional<CallKind> call_kind_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return CallKind::clipboard;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return CallKind::geolocation;
    }
    return std::nullopt;
}

}  // namespace

// The question before an address of an unknown scheme is handed out: one at a time, modal, its
// address shortened and wrapped; "Abrir" hands out the whole address.
struct NavigationDecisions::Question {
    // The whole address, as it will be handed out; the dialog shows only a shortened form.
    std::string address;
    // Set to null by a weak pointer when the widget is destroyed, whoever destroys it.
    // question_open() relies on this.
    GtkWidget* dialog = nullptr;
    SignalConnections signals;

    static void on_response(GtkDialog* dialog, int response, gpointer self) {
        // Every other response, such as Cancel or closing the dialog, hands out nothing.
        if (response == GTK_RESPONSE_ACCEPT) {
            platform::open_outside(static_cast<Question*>(self)->address);
        }
        // This clears `dialog` through the weak pointer but leaves the Question itself allocated,
        // until the next question or the owner's end.
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }

    ~Question() {
        // Disconnected first, so that no response can reach a Question that is being destroyed.
        // The weak pointer must go too, because it would write into this object's memory
        // afterwards. If the dialog has already gone, `dialog` is null and there is nothing left
        // to undo.
        signals.disconnect_all();
        if (dialog != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog));
            gtk_widget_destroy(dialog);
        }
    }
};

// The handlers receive `this` as a plain pointer, so the object must stay at its address while
// they are connected.
NavigationDecisions::NavigationDecisions(GtkWindow* window, WebKitWebView* view, WebRules rules,
                                         RefusedNavigation refused, PageState& page,
                                         std::shared_ptr<RunState> run, DecisionHooks hooks)
    : window_(window),
      view_(view),
      rules_(std::move(rules)),
      refused_(std::move(refused)),
      page_(page),
      hooks_(std::move(hooks)),
      run_(std::move(run)) {
    signals_.connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    signals_.connect(view_, "create", G_CALLBACK(on_create), this);
    signals_.connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
    signals_.connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    signals_.connect(view_, "button-press-event", G_CALLBACK(on_input), this);
    signals_.connect(view_, "key-press-event", G_CALLBACK(on_input), this);
    signals_.connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    signals_.connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
    signals_.connect(view_, "print", G_CALLBACK(on_print), this);
}

// Defined here because Question is complete only in this file, and destroying the pointer to it
// needs the complete type.
NavigationDecisions::~NavigationDecisions() = default;

gboolean NavigationDecisions::on_input(GtkWidget*, GdkEvent*, gpointer self) {
    auto& decisions = *static_cast<NavigationDecisions*>(self);
    // A press is noted twice: for the run, whose unused act a decision can spend, and for the
    // page, whose user_acted is read separately. FALSE lets the press go on to the page.
    decisions.run_->acted();
    decisions.page_.acted();
    return FALSE;
}

bool NavigationDecisions::question_open() const {
    // Both tests are needed: a closed question leaves question_ set with a null dialog.
    return question_ && question_->dialog != nullptr;
}

gboolean NavigationDecisions::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) {
    // TRUE tells WebKit that the decision has been answered here; FALSE leaves it to WebKit's
    // default.
    return static_cast<NavigationDecisions*>(self)->decide_policy(decision, type) ? TRUE : FALSE;
}

WebRequest NavigationDecisions::navigation_request(WebKitNavigationAction* action, WebSignal signal,
                                                   const std::string& uri) const {
    // Shared by navigations, new-window requests and `create`. Ctrl and the middle button are
    // looked at for plain navigations alone, since the other two ask for a window already.
    return WebRequest{
        .address = uri,
        .signal = signal,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
        .user_input = run_->unused_act(),
        .user_acted = page_.user_acted,
        .question_open = question_open(),
        .link_in_new_window = signal == WebSignal::navigation && link_in_new_window(action),
        .page = {},
    };
}

bool NavigationDecisions::decide_policy(WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const std::string uri = request_uri(webkit_navigation_action_get_request(action));
            const auto request = navigation_request(
                action,
                type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? WebSignal::new_window
                                                                      : WebSignal::navigation,
                uri);
            const Decision decided = decide(request, rules_);
            // The gesture is kept under the address because neither the response nor the
            // extension's report carries one. A clicked link that is guarded is added with true,
            // and stopped() or the response then finds true for the same address.
            if (decided.answer == WebAnswer::guard_top_frame) {
                guarded_.add(uri, request.user_gesture);
            }
            return apply(decided, uri, decision);
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* response =
                webkit_response_policy_decision_get_response(response_decision);
            const std::string uri =
                request_uri(webkit_response_policy_decision_get_request(response_decision));
            // Only the main frame's own document looks up a guarded gesture. A subframe's response
            // counts as made without one, even at the same address.
            const bool top_frame =
                webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
            // A refused top document that reaches its response was not stopped in the web
            // process; its navigation's gesture, if it was guarded, still counts.
            const auto guarded_gesture = top_frame ? guarded_.take(uri) : std::nullopt;
            const WebRequest request{
                .address = uri,
                .signal = WebSignal::response,
                .top_frame = top_frame != FALSE,
                .user_gesture = guarded_gesture.value_or(false),
                .user_input = run_->unused_act(),
                .user_acted = page_.user_acted,
                .attachment = response_is_attachment(response),
                .mime_supported = webkit_response_policy_decision_is_mime_type_supported(
                                      response_decision) != FALSE,
                .page = {},
            };
            const Decision decided = decide(request, rules_);
            // page_ is told after the judgement, so a response is judged by the state before it. A
            // subframe's address is noted whatever the answer, the top document's only when it is
            // followed: a download or a refusal leaves the current page in place.
            if (!top_frame) {
                page_.frame_document(uri);
            } else if (decided.answer == WebAnswer::follow) {
                page_.top_document_arriving(uri);
            }
            return apply(decided, uri, decision);
        }
        // Decision types not handled above are left to WebKit.
        default:
            return false;
    }
}

bool NavigationDecisions::apply(Decision decided, const std::string& uri,
                                WebKitPolicyDecision* decision) {
    // The run learns of the decision before it is carried out, whatever the answer, because the
    // next request reads its unused act from there.
    run_->spend(decided);
    switch (decided.answer) {
        case WebAnswer::follow:
        // Nothing is stopped here for a guarded navigation: it goes on, and its address is judged
        // a second time in stopped() or at its response.
        case WebAnswer::guard_top_frame:
        case WebAnswer::keep_download:
            return false;  // the engine goes on as it would
        case WebAnswer::download:
            // Announced first, because the next call is what starts the download.
            hooks_.expect_top_frame_download();
            webkit_policy_decision_download(decision);
            return true;
        case WebAnswer::hand_out_to_browser:
        case WebAnswer::hand_out_to_desktop:
            webkit_policy_decision_ignore(decision);
            hand_out(decided.answer, uri);
            return true;
        case WebAnswer::ask_then_hand_out:
            // The navigation ends at once and does not wait for the user. The question's answer
            // later decides only whether the address is handed out.
            webkit_policy_decision_ignore(decision);
            ask_before_handing_out(uri);
            return true;
        case WebAnswer::open_new_window:
            webkit_policy_decision_ignore(decision);
            hooks_.open_window_at(uri);
            return true;
        // These answers are spelled out instead of falling under a default, so that the compiler
        // can point out a new WebAnswer that has no case. Those that make no sense for a
        // navigation end in a refusal.
        case WebAnswer::ignore:
        case WebAnswer::refuse_download:
        case WebAnswer::ask_permission:
        case WebAnswer::grant_permission:
        case WebAnswer::refuse_permission:
        case WebAnswer::show_dialog:
        case WebAnswer::show_own_dialog:
        case WebAnswer::refuse_dialog:
        case WebAnswer::ask_certificate:
        case WebAnswer::send_no_certificate:
            webkit_policy_decision_ignore(decision);
            return true;
    }
    return false;
}

// `window.open` and the context menu's "open link in another window" come straight here; links with
// a target were judged as new-window requests already, and judging an allowed address again hands
// nothing out.
GtkWidget* NavigationDecisions::on_create(WebKitWebView*, WebKitNavigationAction* action,
                                          gpointer self) {
    // WebKit takes the returned widget as the new window's view, and null as a refusal to open
    // one. An address that is handed out therefore returns null as well: it opens elsewhere and
    // the page gets no window.
    auto& decisions = *static_cast<NavigationDecisions*>(self);
    const std::string uri = request_uri(webkit_navigation_action_get_request(action));
    const Decision decided =
        decide(decisions.navigation_request(action, WebSignal::create, uri), decisions.rules_);
    decisions.run_->spend(decided);
    switch (decided.answer) {
        case WebAnswer::open_new_window: {
            // The hook may fail to give a view, and null then refuses the window.
            WebKitWebView* view = decisions.hooks_.open_window(action);
            return view != nullptr ? GTK_WIDGET(view) : nullptr;
        }
        case WebAnswer::hand_out_to_browser:
        case WebAnswer::hand_out_to_desktop:
            decisions.hand_out(decided.answer, uri);
            return nullptr;
        case WebAnswer::ask_then_hand_out:
            decisions.ask_before_handing_out(uri);
            return nullptr;
        default:
            return nullptr;
    }
}

// The browser's address goes through the window's own hand-out of refused addresses (the default
// browser), the desktop's straight to the desktop.
void NavigationDecisions::hand_out(WebAnswer to, const std::string& uri) {
    // Both conditions can fail: refused_ may be empty, and the address may not parse as a Url.
    // Either way the address still goes out, through the desktop.
    if (to == WebAnswer::hand_out_to_browser && refused_) {
        if (const auto url = base::Url::parse(uri)) {
            refused_(*url);
            return;
        }
    }
    platform::open_outside(uri);
}

// The decision asks only while no question is open (question_open).
void NavigationDecisions::ask_before_handing_out(const std::string& uri) {
    // Replaces what is left of the previous question, whose dialog is closed by then.
    question_ = std::make_unique<Question>();
    question_->address = uri;
    GtkWidget* dialog = gtk_message_dialog_new(
        window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kAskText);
    gtk_window_set_title(GTK_WINDOW(dialog), kAskTitle);
    set_accessible_name(dialog, kAskTitle);  // else it is heard as "Question"
    // The address is passed as an argument and not as the format, otherwise an escape in it such
    // as %20 would be read as a conversion.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             shown_address(uri).c_str());
    // An address has no spaces to wrap at: it wraps anywhere, within a readable width.
    const GListPtr labels{gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))))};
    // The message area holds the labels of both the question and the address, and both get the
    // same wrapping. The list is a copy to be freed; the labels stay the container's.
    for (GList* item = labels.get(); item != nullptr; item = item->next) {
        if (GTK_IS_LABEL(item->data)) {
            gtk_label_set_line_wrap_mode(GTK_LABEL(item->data), PANGO_WRAP_WORD_CHAR);
            gtk_label_set_max_width_chars(GTK_LABEL(item->data), kAddressWidth);
        }
    }
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), kCancel, GTK_RESPONSE_CANCEL, kOpen,
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Pressing Enter at once cancels, so handing out takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    question_->dialog = dialog;
    // Needed because the dialog can also vanish with its parent window, without any response. The
    // registered place lies in the heap-allocated Question, so it stays valid until ~Question
    // removes it.
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&question_->dialog));
    question_->signals.connect(dialog, "response", G_CALLBACK(Question::on_response),
                               question_.get());
    // Shown without a nested loop: this returns at once and the answer comes through on_response.
    gtk_widget_show(dialog);
}

// The extension's reports: the top frame's request for an address was stopped (it is handed out
// once, if the navigation rule refuses it); a page call begins or ends (call_reports.hpp); a
// frame activated a link to a data: file (download_report.hpp).
gboolean NavigationDecisions::on_user_message(WebKitWebView*, WebKitUserMessage* message,
                                              gpointer self) {
    auto& decisions = *static_cast<NavigationDecisions*>(self);
    // The name picks the branch. A known message counts as handled even when its parameters cannot
    // be read, and then changes nothing; an unknown name returns FALSE so that WebKit can offer it
    // to other handlers.
    const std::string_view name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (name == kCallBegun) {
        if (auto call = begun_from_variant(parameters)) {
            decisions.page_.calls.begin(std::move(*call));
        }
        return TRUE;
    }
    if (name == kCallEnded) {
        if (const auto kind = ended_from_variant(parameters)) {
            decisions.page_.calls.end(*kind);
        }
        return TRUE;
    }
    if (name == kDataLinkActivated) {
        // A frame activated a link to a data: file: the download it starts, if any, is that
        // frame's.
        if (auto link = data_link_from_variant(parameters)) {
            // The requester is worked out now, against the document the link was activated in; the
            // view may show another one by the time a download is matched with this report.
            auto& page = decisions.page_;
            page.download_reports.add(
                {.digest = std::move(link->digest),
                 .length = static_cast<std::size_t>(link->length),
                 .name = std::move(link->name),
                 .requester = requester_of(link->top_frame, link->origin, page.document)});
        }
        return TRUE;
    }
    if (name != kStoppedAddress) {
        return FALSE;
    }
    // The type is checked first because g_variant_get_string accepts only string variants, and a
    // message may come without parameters.
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        decisions.stopped(g_variant_get_string(parameters, nullptr));
    }
    return TRUE;
}

void NavigationDecisions::stopped(const std::string& uri) {
    // A redirect's hop may be stopped before its navigation was asked about: no gesture then.
    const WebRequest request{
        .address = uri,
        .signal = WebSignal::top_frame_stopped,
        .user_gesture = guarded_.take(uri).value_or(false),
        .user_input = run_->unused_act(),
        .user_acted = page_.user_acted,
        .page = {},
    };
    // There is no policy decision to answer here, as the request has been stopped already. Only
    // hand_out_to_browser leads to anything; with every other answer the address simply stays
    // stopped.
    const Decision decided = decide(request, rules_);
    run_->spend(decided);
    if (decided.answer == WebAnswer::hand_out_to_browser) {
        hand_out(decided.answer, uri);
    }
}

gboolean NavigationDecisions::on_permission_request(WebKitWebView*,
                                                    WebKitPermissionRequest* request,
                                                    gpointer self) {
    static_cast<NavigationDecisions*>(self)->permission(request);
    // TRUE even while the user is still being asked: with FALSE WebKit would go on to its default,
    // which denies the request.
    return TRUE;
}

Requester NavigationDecisions::requester(WebKitPermissionRequest* request) {
    // The value is stored plus one so that a null pointer can mean "not judged yet". A Requester
    // of value 0 is kept as 1 and read back as 1 - 1 = 0.
    if (const gpointer kept = g_object_get_data(G_OBJECT(request), kRequesterKey)) {
        return static_cast<Requester>(GPOINTER_TO_INT(kept) - 1);
    }
    const auto kind = call_kind_of(request);
    // The reported call is asked for once per request. A repeated judgement after a question uses
    // the kept value, so it cannot pick up a different call.
    const Requester found = kind ? page_.calls.take(*kind, page_.document) : Requester::unknown;
    g_object_set_data(G_OBJECT(request), kRequesterKey,
                      GINT_TO_POINTER(static_cast<int>(found) + 1));
    return found;
}

// Judges each kind on its own and then gives the request one answer. If the camera gets
// grant_permission and the microphone ask_permission, to_ask holds the microphone alone, so the
// user is not asked about the camera again.
void NavigationDecisions::permission(WebKitPermissionRequest* request) {
    const std::string& page = page_.document;
    const Requester asked_by = requester(request);
    const auto kinds = permission_kinds(request);
    std::vector<WebAnswer> answers;
    std::vector<PermissionKind> to_ask;
    for (const auto kind : kinds) {
        const WebRequest asked{
            .address = page,
            .signal = WebSignal::permission,
            .page = {},
            .foreign_frames = page_.foreign_frames,
            .requester = asked_by,
            .permission = kind,
            .remembered = run_->remembered(kind),
        };
        answers.push_back(decide(asked, rules_).answer);
        if (answers.back() == WebAnswer::ask_permission) {
            to_ask.push_back(kind);
        }
    }
    // Combines the answers for the kinds into the one WebKit can take. Anything but a grant or a
    // question is denied.
    switch (permission_for_kinds(answers)) {
        case WebAnswer::grant_permission:
            webkit_permission_request_allow(request);
            break;
        case WebAnswer::ask_permission: {
            // decide parsed the same address and found the site's host in it.
            const auto url = base::Url::parse(page);
            hooks_.ask_permission(request, std::move(to_ask),
                                  std::string{url ? url->host().value_or("") : ""});
            break;
        }
        default:
            webkit_permission_request_deny(request);
    }
}

WebAnswer NavigationDecisions::page_dialog(PageDialog dialog) {
    // Judges script messages and printing alike; the two differ in the kind of reported call that
    // tells which frame asked. The callers only translate the answer for WebKit, since the act is
    // spent here.
    const Decision decided = decide(
        WebRequest{
            .address = page_.document,
            .signal = WebSignal::page_dialog,
            .user_input = run_->unused_act(),
            .page = page_.document,
            .foreign_frames = page_.foreign_frames,
            .requester = page_.calls.take(
                dialog == PageDialog::print ? CallKind::print : CallKind::dialog, page_.document),
            .dialog = dialog,
        },
        rules_);
    run_->spend(decided);
    return decided.answer;
}

gboolean NavigationDecisions::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                               gpointer self) {
    auto& decisions = *static_cast<NavigationDecisions*>(self);
    // Leaving a page is not judged by the rules and spends no act.
    if (webkit_script_dialog_get_dialog_type(dialog) ==
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        return FALSE;  // the window's own question
    }
    switch (decisions.page_dialog(PageDialog::message)) {
        case WebAnswer::show_dialog:
            return FALSE;
        case WebAnswer::show_own_dialog:
            // One message at a time: while one is open, a further dialog is not shown, and TRUE
            // also keeps WebKit from showing its own.
            if (!decisions.message_ || !decisions.message_->open()) {
                decisions.message_ = std::make_unique<PageMessageDialog>(decisions.window_, dialog);
            }
            return TRUE;
        default:
            return TRUE;  // answered as cancelled when the handler returns without keeping it
    }
}

gboolean NavigationDecisions::on_print(WebKitWebView*, WebKitPrintOperation*, gpointer self) {
    // FALSE lets WebKit go on with its print dialog; TRUE ends the printing without one.
    return static_cast<NavigationDecisions*>(self)->page_dialog(PageDialog::print) ==
                   WebAnswer::show_dialog
               ? FALSE
               : TRUE;
}

gboolean NavigationDecisions::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri,
                                             GError* error, gpointer self) {
    // WebKit also reports a load as failed when a policy decision ended it, for instance when
    // apply() turned a response into a download. The flag lets the rules tell that from a real
    // failure, such as an unreachable host.
    const WebRequest request{
        .address = uri != nullptr ? uri : "",
        .signal = WebSignal::load_failed,
        .page = {},
        .interrupted_by_policy =
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) != FALSE,
    };
    // ignore: the page stays, in place of the engine's error page.
    return decide(request, static_cast<NavigationDecisions*>(self)->rules_).answer ==
                   WebAnswer::ignore
               ? TRUE
               : FALSE;
}

}  // namespace ventarol::shell::gtk
