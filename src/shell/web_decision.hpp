#pragma once

// The one decision behind every road a web view's page can take besides showing itself: a
// navigation, a new window, a response, a download, a request the web process stopped. The
// engine's backend turns what its signal carries into a `WebRequest`, asks `decide` and turns the
// answer back into calls; the decision itself knows no engine and holds no state.
//
// Who may cause what:
// - The top frame shows only what the window's top-frame rule allows (the site, the packaged
//   pages; shell/top_frame_rule.hpp), and blob: addresses made by such a page; data:, about:,
//   file: and other blob: addresses never replace it.
// - Which frame a navigation is for is not known when it is asked; an address the top frame may
//   not show is followed for subframes and stopped in the web process for the top frame
//   (`guard_top_frame`), which then reports it (`top_frame_stopped`).
// - An address leaves the program only once per act of the user, a web address to the default
//   browser (`hand_out_to_browser`), any other to its desktop handler (`hand_out_to_desktop`):
//   a navigation that claims a user gesture needs input the window itself received and that no
//   hand-out has used, and the hand-out uses it (`Decision::spends`). Desktop handlers and the
//   question about an unknown scheme need both, and only one question is open at a time. A web
//   address without a gesture uses the input too when there is some; without any, it leaves
//   only while the user has not acted on the document at all: then nothing but the top
//   document's own script or a redirect can move the top frame, since the engine lets a frame
//   of another host do so only after the user's act. Once the user has acted (or the document
//   came back from the back/forward cache, whose frames keep their activation), a frame's
//   timer can no longer hand out address after address on one click.
// - A download is kept when the page that asked may download and the download is that page's
//   own: its top document arriving as a file (an address the top frame may show), an address of
//   the page's origin (a blob made there included), a data: address whose link a frame of the
//   page's origin activated (`requester`; frames of other origins may be in the page; with no
//   report, only while none is), or, for a PDF the page shows, the copy the engine's PDF viewer
//   saves.
// - A permission (notifications, the clipboard, location, camera, microphone) is asked of the
//   user only for the page's own documents (the top frame's, or a frame's of its origin), when
//   the top document is a page of the site over https; a kind the user already answered is
//   answered again without a question. Any other document is refused without one. The engine
//   does not say which frame asked: the web process extension reports who made the call behind
//   the request (`requester`); it refuses notifications to a frame of another origin itself, and
//   a request no report names counts as the page's only while no frame of another origin is in
//   the page. A request of several kinds is folded into one answer (`permission_for_kinds`).
// - The page's own alert, confirm, prompt and print() are the engine's: the site's top page keeps
//   them, as in a browser tab, whatever frames it holds. Those of a frame of another origin (or
//   of nobody known, with such a frame in the page) need the user's unused act, which they use
//   (after Cancel or Escape nothing more is shown until the user acts again), and a message is
//   shown in the program's own dialog, which does not name the site's address.
// - A failed load of the top frame that the program caused (the web process stopped it, or a
//   policy answer replaced it) keeps the page shown; any other shows the engine's error page.

#include <span>
#include <string_view>

#include "base/url.hpp"
#include "shell/top_frame_rule.hpp"
#include "shell/window.hpp"

namespace ventarol::shell {

enum class WebSignal {
    navigation,          // a navigation of some frame, before its request
    new_window,          // a link or form that targets a new window, before the window exists
    create,              // the page asks for the new window itself (window.open, a menu)
    response,            // a response arrived, before it is shown
    download_started,    // a download started
    top_frame_stopped,   // the web process stopped the top frame's request for this address
    permission,          // a document asks for a permission
    page_dialog,         // a document asks for an alert, confirm, prompt, or print()
    load_failed,         // a load of the top frame failed, before an error page is shown
    client_certificate,  // a server asks for a TLS client certificate; `address` is its origin
};

// What a page's dialog is.
enum class PageDialog { message, print };

// What a document may ask permission for.
enum class PermissionKind { none, notifications, clipboard_read, geolocation, camera, microphone };

// Who made a request the engine names no frame for (a data: download, a permission, a dialog,
// print()), as the web-process extension reported it before the request reached the window.
enum class Requester {
    unknown,       // no report matched the request: it is the page's only while the page
                   // holds no frame of another origin (`foreign_frames`)
    top_document,  // the top frame's document
    same_origin,   // a subframe whose document has the top document's origin
    other_origin,  // a frame whose document has another origin (an opaque one included)
};

// What the user answered about a kind of permission, earlier in this run.
enum class Remembered { nothing, allowed, denied };

struct WebRequest {
    std::string_view address;
    WebSignal signal = WebSignal::navigation;
    // response: the top frame's own document; download: it is the top document's response.
    bool top_frame = false;
    // The engine says a user gesture caused this navigation.
    bool user_gesture = false;
    // The window received input from the user (a click, a key) that no hand-out has used yet.
    bool user_input = false;
    // The user has acted on the top document (PageState::user_acted).
    bool user_acted = false;
    // navigation: a question about handing out an address is open in the window.
    bool question_open = false;
    // navigation: a link followed with Ctrl held or the middle button, which asks for a window.
    bool link_in_new_window = false;
    // response: the server asks for the body to be saved.
    bool attachment = false;
    // response: the engine can show the body's type.
    bool mime_supported = true;
    // download: the address the page that asked for it shows (a popup that shows none: its
    // opener's).
    std::string_view page;
    // download: the page is a PDF, shown by the engine's viewer.
    bool showing_pdf = false;
    // permission, page_dialog: a frame of another origin than the page's is in it (or may be),
    // so that a permission request or a dialog that no report names (`requester` unknown) may be
    // that frame's.
    bool foreign_frames = true;
    // download, permission, page_dialog: which frame asked, as far as the extension's reports
    // tell.
    Requester requester = Requester::unknown;
    // permission: what is asked for, and what the user answered about it before. `address` is
    // the top document's.
    PermissionKind permission = PermissionKind::none;
    Remembered remembered = Remembered::nothing;
    // page_dialog: which; `requester` (or `foreign_frames`) and `user_input` say whether it may be
    // shown.
    PageDialog dialog = PageDialog::message;
    // load_failed: the engine dropped the load because a policy answer replaced it (a download,
    // an address handed out or ignored).
    bool interrupted_by_policy = false;
    // client_certificate: the proxy asks, not the server of `address`.
    bool for_proxy = false;
};

enum class WebAnswer {
    follow,               // let the engine go on (load_failed: it shows its error page)
    ignore,               // drop it; the page stays as it is
    guard_top_frame,      // go on, but the web process stops it if it is the top frame's
    hand_out_to_browser,  // drop it and hand the web address to the default browser
    hand_out_to_desktop,  // drop it and hand the address to the desktop's handler of its scheme
    ask_then_hand_out,    // drop it and ask the user whether to hand it to the desktop
    open_new_window,      // drop it and open a window of the program at the address
    download,             // turn the response into a download
    keep_download,        // the download goes on
    refuse_download,      // the download is cancelled; the user is told
    ask_permission,       // ask the user whether to grant the permission
    grant_permission,     // grant it without a question
    refuse_permission,    // refuse it without a question
    show_dialog,          // the engine shows the page's dialog
    show_own_dialog,      // the program shows the page's message in a dialog of its own
    refuse_dialog,        // nothing is shown; the page gets the answer of a cancelled dialog
    ask_certificate,      // the user chooses the certificate (once for the run)
    send_no_certificate,  // the server goes on as if the user had none; nothing is asked
};

// What an answer uses of the user's act: a hand-out or a question takes it, so that the next one
// needs another.
enum class Spends { nothing, user_act };

struct Decision {
    WebAnswer answer = WebAnswer::ignore;
    Spends spends = Spends::nothing;
    friend bool operator==(const Decision&, const Decision&) = default;
};

struct WebRules {
    TopFrameRule top_frame;
    DownloadHandler downloads_from;  // empty: no page downloads
};

Decision decide(const WebRequest& request, const WebRules& rules);

// Whether the top frame may show `url`: an address the rule allows, or a blob: address made by
// an origin it allows.
bool top_frame_may_show(const base::Url& url, const TopFrameRule& rule);

// One answer for a permission request of several kinds (a camera and microphone call), from the
// answer for each: refused when any kind is refused or none is named, granted when every kind is,
// else the user is asked (about the kinds answered ask_permission).
WebAnswer permission_for_kinds(std::span<const WebAnswer> per_kind);

// Whether `address` is a blob the engine's PDF viewer made (its save button's download).
bool is_pdf_viewer_blob(std::string_view address);

}  // namespace ventarol::shell
