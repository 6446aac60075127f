// Every road a page can take besides showing itself, decided for the main window's rules: the
// site host and the packaged pages in the top frame, downloads from those pages.

#include "shell/web_decision.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ventarol::shell {
namespace {

// Builds a WebRequest for one event of a web view, passes it to decide() with a WebRules, and
// compares the answer or the whole Decision, which also says whether the user's act is spent. The
// helpers change one field in a copy of a request and can be nested, so a row shows what sets it
// apart from a plain request. Earlier clicks, open questions and remembered permissions go in as
// request fields, and the caller has to apply what the decision spends. permission_for_kinds folds
// the answers for several permission kinds into one.
constexpr std::string_view kSite = "app.ventarol.com.br";
constexpr std::string_view kSitePage = "https://app.ventarol.com.br/contas";

WebRules main_window_rules() {
    return WebRules{
        .top_frame = TopFrameRule{.site_host = std::string{kSite},
                                  .local_scheme = "ventarol",
                                  .local_host = "localhost"},
        .downloads_from =
            [](const base::Url& page) {
                // Judges the page that asks, not the file's address. The host is tested for
                // presence before it is read, since an address such as about:blank has none. Port
                // and http or https play no part, so a page on app.ventarol.com.br:8443 would
                // pass. Passing is not enough for a download: another host's r.pdf is still
                // refused on the site's page.
                return page.scheme() == "ventarol" || (page.host() && *page.host() == kSite);
            },
    };
}

// What the user did: nothing, a click the window saw, or a gesture the engine claims but whose
// input a hand-out already used.
enum class Act { none, click, used_click };

// Act::none leaves both user flags false, click sets both, and used_click sets the gesture without
// the input. That last pair shows that the engine's claim alone is not enough: mailto: goes to the
// desktop on click and is ignored on used_click. Fields not named here keep their defaults.
WebRequest request(WebSignal signal, std::string_view address, Act act = Act::none) {
    return WebRequest{.address = address,
                      .signal = signal,
                      .user_gesture = act != Act::none,
                      .user_input = act == Act::click,
                      .page = kSitePage};
}

// With this flag a navigation to the site gives open_new_window instead of follow, and a refused
// host on an unused click gives hand_out_to_browser instead of guard_top_frame. A mailto: link
// still goes to the desktop.
WebRequest with_new_window_link(WebRequest request) {
    request.link_in_new_window = true;
    return request;
}

// A response from outro.example is followed in a subframe but handed to the browser in the top
// frame. An attachment goes the other way: a download in the top frame, ignored in a subframe.
WebRequest in_top_frame(WebRequest request) {
    request.top_frame = true;
    return request;
}

WebRequest as_attachment(WebRequest request) {
    request.attachment = true;
    return request;
}

WebRequest unsupported(WebRequest request) {
    request.mime_supported = false;
    return request;
}

// The two unreported data: rows differ in this call alone: with it the download is kept, without
// it refused. A plain request therefore counts as having a foreign frame in the page, which is the
// stricter case.
WebRequest without_foreign_frames(WebRequest request) {
    request.foreign_frames = false;
    return request;
}

WebRequest asked_by(Requester requester, WebRequest request) {
    request.requester = requester;
    return request;
}

// The viewer saves through a blob of its own origin, which can't match the site's. This flag lets
// that blob through, and even then the page must be one that downloads_from accepts.
WebRequest showing_pdf(WebRequest request) {
    request.showing_pdf = true;
    return request;
}

WebRequest on_page(WebRequest request, std::string_view page) {
    request.page = page;
    return request;
}

// Marks a failed load that was cut short on purpose, as when a download replaces it. It is ignored
// and the shown page stays; without the flag the failure is followed, so the engine can show its
// error page.
WebRequest interrupted_by_policy(WebRequest request) {
    request.interrupted_by_policy = true;
    return request;
}

struct Case {
    std::string name;
    WebRequest request;
    WebAnswer answer;
};

TEST(WebDecision, AnswersEveryRoadOfTheMainWindow) {
    using enum WebSignal;
    using enum WebAnswer;
    // The two blobs differ in the origin written after "blob:", and that origin is what gets
    // judged. Both are locals declared before the table because request() takes a view, which the
    // loop reads later.
    const std::string evil_blob = "blob:https://outro.example/4f1c";
    const std::string site_blob = "blob:https://app.ventarol.com.br/4f1c";
    // Outside the engine's schemes the act decides: on an unused click mailto: goes out directly
    // and zoommtg: asks first, while without one both are ignored. file: is ignored even on a
    // click. The browser gets http and https addresses; a data: address or a foreign blob in the
    // top frame is ignored instead. An address that does not parse is left to the engine, so it is
    // followed.
    const std::vector<Case> cases = {
        // Navigations of some frame, before their request.
        {"site link", request(navigation, "https://app.ventarol.com.br/extrato?m=3#x"), follow},
        {"packaged page", request(navigation, "ventarol://localhost/index.html"), follow},
        {"other host: stopped if it is the top frame's",
         request(navigation, "https://outro.example/", Act::click), guard_top_frame},
        {"plain http to the site", request(navigation, "http://app.ventarol.com.br/"), follow},
        {"sub-domain of the site", request(navigation, "https://x.app.ventarol.com.br/"),
         guard_top_frame},
        {"the site's blob", request(navigation, site_blob), follow},
        {"another host's blob", request(navigation, evil_blob), guard_top_frame},
        {"data: (frames may, the top frame may not)", request(navigation, "data:text/html,x"),
         guard_top_frame},
        {"an address no parser reads", request(navigation, "https://exa mple/"), follow},
        {"mailto: after a click", request(navigation, "mailto:a@b.br", Act::click),
         hand_out_to_desktop},
        {"mailto: without a click", request(navigation, "mailto:a@b.br"), ignore},
        {"mailto: again on one click", request(navigation, "mailto:a@b.br", Act::used_click),
         ignore},
        {"unknown scheme after a click", request(navigation, "zoommtg:join?x=1", Act::click),
         ask_then_hand_out},
        {"unknown scheme without a click", request(navigation, "zoommtg:join?x=1"), ignore},
        {"unknown scheme after Cancelar, before the user acts",
         request(navigation, "zoommtg:join?x=1", Act::used_click), ignore},
        {"file:", request(navigation, "file:///etc/passwd", Act::click), ignore},
        {"the program's own stopped scheme", request(navigation, "ventarol-stopped:", Act::click),
         ignore},
        {"Ctrl+click to the site",
         with_new_window_link(request(navigation, "https://app.ventarol.com.br/a", Act::click)),
         open_new_window},
        {"Ctrl+click to a refused host",
         with_new_window_link(request(navigation, "https://outro.example/", Act::click)),
         hand_out_to_browser},
        {"Ctrl+click to a refused host, input used",
         with_new_window_link(request(navigation, "https://outro.example/", Act::used_click)),
         ignore},
        {"Ctrl+click to mailto:",
         with_new_window_link(request(navigation, "mailto:a@b.br", Act::click)),
         hand_out_to_desktop},

        // New windows: a link with a target, then the window itself.
        {"target=_blank to the site", request(new_window, "https://app.ventarol.com.br/b"), follow},
        {"target=_blank elsewhere after a click",
         request(new_window, "https://outro.example/", Act::click), hand_out_to_browser},
        {"target=_blank elsewhere, input used",
         request(new_window, "https://outro.example/", Act::used_click), ignore},
        {"target=_blank to data:", request(new_window, "data:text/html,x", Act::click), ignore},
        {"window.open() blank", request(create, "about:blank", Act::click), open_new_window},
        {"window.open() without an address", request(create, "", Act::click), open_new_window},
        {"window.open to the site", request(create, "https://app.ventarol.com.br/c", Act::click),
         open_new_window},
        {"window.open elsewhere", request(create, "https://outro.example/", Act::click),
         hand_out_to_browser},
        {"window.open of the site's blob", request(create, site_blob, Act::click), open_new_window},
        {"window.open of another host's blob", request(create, evil_blob, Act::click), ignore},
        {"window.open of mailto: without a click", request(create, "mailto:a@b.br"), ignore},

        // Responses: the top frame's own document, or a subframe's.
        {"the site's page", in_top_frame(request(response, "https://app.ventarol.com.br/")),
         follow},
        {"the site's attachment",
         in_top_frame(as_attachment(request(response, "https://app.ventarol.com.br/x.ofx"))),
         download},
        {"a type the engine cannot show",
         in_top_frame(unsupported(request(response, "https://app.ventarol.com.br/x.zip"))),
         download},
        {"a redirect elsewhere reaches the top frame",
         in_top_frame(request(response, "http://outro.example/")), hand_out_to_browser},
        {"another host's blob in the top frame", in_top_frame(request(response, evil_blob)),
         ignore},
        {"data: in the top frame", in_top_frame(request(response, "data:text/html,<p>x")), ignore},
        {"data: file in the top frame",
         in_top_frame(unsupported(request(response, "data:application/x-y,1"))), ignore},
        {"a subframe's attachment",
         as_attachment(request(response, "https://app.ventarol.com.br/x.ofx")), ignore},
        {"a subframe of another host", request(response, "https://outro.example/q"), follow},

        // Downloads, judged by the page that asked.
        {"the top document as a file",
         in_top_frame(request(download_started, "https://app.ventarol.com.br/x.ofx")),
         keep_download},
        {"the top document sent to data:", in_top_frame(request(download_started, "data:,x")),
         refuse_download},
        {"the top document sent to another host's blob",
         in_top_frame(request(download_started, evil_blob)), refuse_download},
        {"a download link of the site",
         request(download_started, "https://app.ventarol.com.br/r.pdf"), keep_download},
        {"a blob the site made", request(download_started, site_blob), keep_download},
        {"a blob another host made", request(download_started, evil_blob), refuse_download},
        {"another host's file", request(download_started, "https://outro.example/r.pdf"),
         refuse_download},
        {"a page that may not download",
         on_page(request(download_started, "https://outro.example/r.pdf"),
                 "https://outro.example/"),
         refuse_download},
        {"no page yet", on_page(request(download_started, site_blob), ""), refuse_download},
        {"a data: file of the site's top document, a frame of another host in the page",
         asked_by(Requester::top_document, request(download_started, "data:text/csv,a;b")),
         keep_download},
        {"a data: file of a frame of the site's origin",
         asked_by(Requester::same_origin, request(download_started, "data:text/csv,a;b")),
         keep_download},
        {"a data: file of a frame of another origin",
         asked_by(Requester::other_origin, request(download_started, "data:text/csv,a;b")),
         refuse_download},
        {"a data: file no report names, with no frame of another host in the page",
         without_foreign_frames(request(download_started, "data:text/csv,a;b")), keep_download},
        {"a data: file no report names, a frame of another host in the page",
         request(download_started, "data:text/csv,a;b"), refuse_download},
        {"a data: file of the top document of a page that may not download",
         asked_by(Requester::top_document, on_page(request(download_started, "data:text/csv,a;b"),
                                                   "https://outro.example/")),
         refuse_download},
        {"the top document's report does not make another host's file its own",
         asked_by(Requester::top_document,
                  request(download_started, "https://outro.example/r.pdf")),
         refuse_download},
        {"nor another host's blob",
         asked_by(Requester::top_document, request(download_started, evil_blob)), refuse_download},
        {"the PDF viewer's save of the PDF the site shows",
         showing_pdf(request(download_started, "blob:webkit-pdfjs-viewer://pdfjs/9a1e")),
         keep_download},
        {"the PDF viewer's save without a PDF shown",
         request(download_started, "blob:webkit-pdfjs-viewer://pdfjs/9a1e"), refuse_download},
        {"the PDF viewer's save on a page that may not download",
         showing_pdf(on_page(request(download_started, "blob:webkit-pdfjs-viewer://pdfjs/9a1e"),
                             "https://outro.example/x.pdf")),
         refuse_download},

        // The web process stopped the top frame's request.
        {"a redirect elsewhere", request(top_frame_stopped, "https://outro.example/"),
         hand_out_to_browser},
        {"a plain-http redirect elsewhere", request(top_frame_stopped, "http://outro.example/"),
         hand_out_to_browser},
        {"a click elsewhere", request(top_frame_stopped, "https://outro.example/", Act::click),
         hand_out_to_browser},
        {"another gesture on one click",
         request(top_frame_stopped, "https://outro.example/", Act::used_click), ignore},
        {"an address the top frame may show",
         request(top_frame_stopped, "https://app.ventarol.com.br/"), ignore},
        {"not a web address", request(top_frame_stopped, "data:,x"), ignore},

        // A load of the top frame failed: the page stays when the program caused it.
        {"a load the web process stopped", request(load_failed, "ventarol-stopped:"), ignore},
        {"a load a download replaced",
         interrupted_by_policy(request(load_failed, "https://app.ventarol.com.br/extrato.pdf")),
         ignore},
        {"the site unreachable: the engine's error page", request(load_failed, kSitePage), follow},
        {"a failure without an address", request(load_failed, ""), follow},
    };
    const auto rules = main_window_rules();
    // Inside the loop the name request means the row's field and hides the helper function of that
    // name.
    for (const auto& [name, request, answer] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decide(request, rules).answer, answer);
    }
}

// A window whose rules were left empty has to fail towards refusing. With no site host, local
// scheme or download predicate, even the site's page and the packaged page lose the place they
// have under main_window_rules().
TEST(WebDecision, AnEmptyRuleShowsNothingInTheTopFrameAndDownloadsNothing) {
    const WebRules none{};
    EXPECT_EQ(decide(request(WebSignal::navigation, "https://outro.example/"), none).answer,
              WebAnswer::guard_top_frame);
    EXPECT_EQ(
        decide(request(WebSignal::navigation, "ventarol://localhost/index.html"), none).answer,
        WebAnswer::guard_top_frame);
    EXPECT_EQ(decide(in_top_frame(request(WebSignal::response, kSitePage)), none).answer,
              WebAnswer::hand_out_to_browser);
    EXPECT_EQ(decide(request(WebSignal::create, "https://outro.example/", Act::click), none).answer,
              WebAnswer::hand_out_to_browser);
    // No downloads_from is set here, so the refusal has to come without calling it.
    EXPECT_EQ(
        decide(in_top_frame(request(WebSignal::download_started, "https://outro.example/a")), none)
            .answer,
        WebAnswer::refuse_download);
}

// user_acted says the user has acted at some time, user_input that an act is still unused. Acted
// without unused input is the strict state: a stopped redirect elsewhere is ignored. Before the
// first act the same redirect is handed out and spends nothing.
WebRequest after_acting(WebRequest request) {
    request.user_acted = true;
    return request;
}

// A click on another zoommtg: link while a question is open is ignored, yet it is spent. Otherwise
// that click could still open something once the question closes.
WebRequest while_asking(WebRequest request) {
    request.question_open = true;
    return request;
}

// Compares both halves of the Decision, since a right answer with the wrong spends would let one
// click serve twice, or use up a click that did nothing.
TEST(WebDecision, SaysWhatItSpendsOfTheUsersAct) {
    using enum WebSignal;
    using enum WebAnswer;
    using enum Spends;
    struct SpendCase {
        std::string name;
        WebRequest request;
        Decision decision;
    };
    const std::string elsewhere = "https://outro.example/";
    // Hand-outs and questions take an unused act; follow and open_new_window leave it. The
    // response row builds its WebRequest by hand because it needs user_input without a claimed
    // gesture, a pair that Act can't express.
    const std::vector<SpendCase> cases = {
        {"a click to a desktop handler",
         request(navigation, "mailto:a@b.br", Act::click),
         {hand_out_to_desktop, user_act}},
        {"a click elsewhere, stopped",
         request(top_frame_stopped, elsewhere, Act::click),
         {hand_out_to_browser, user_act}},
        {"a window elsewhere on a click",
         request(create, elsewhere, Act::click),
         {hand_out_to_browser, user_act}},
        {"no gesture claimed, the click unused",
         after_acting(in_top_frame(
             WebRequest{.address = elsewhere, .signal = response, .user_input = true, .page = {}})),
         {hand_out_to_browser, user_act}},
        {"no gesture claimed, the click used",
         after_acting(request(top_frame_stopped, elsewhere)),
         {ignore, nothing}},
        {"the top page's own script before the user acted",
         request(top_frame_stopped, elsewhere),
         {hand_out_to_browser, nothing}},
        {"the question on a click",
         request(navigation, "zoommtg:join?x=1", Act::click),
         {ask_then_hand_out, user_act}},
        {"another question while one is open",
         while_asking(request(navigation, "zoommtg:join?x=1", Act::click)),
         {ignore, user_act}},
        {"a site link on a click", request(navigation, kSitePage, Act::click), {follow, nothing}},
        {"a blank window on a click", request(create, "", Act::click), {open_new_window, nothing}},
    };
    const auto rules = main_window_rules();
    for (const auto& [name, asked, decision] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decide(asked, rules), decision);
    }
}

// A dialog is the page's own when the extension's report names the top document or a frame of its
// origin; a request no report names is the page's only while no frame of another origin is in it.
TEST(WebDecision, OnlyThePagesOwnDialogsComeWithoutTheUsersAct) {
    using enum WebAnswer;
    using enum Spends;
    using enum Requester;
    using enum PageDialog;
    constexpr bool frame = true;
    constexpr bool alone = false;
    constexpr bool act = true;
    constexpr bool no_act = false;
    struct DialogCase {
        std::string name;
        PageDialog dialog;
        Requester requester;
        bool foreign_frames;
        bool user_input;
        Decision decision;
    };
    // An own document, meaning top_document, same_origin, or unknown with no foreign frame, gets
    // show_dialog and spends nothing. Another asker without an act gets refuse_dialog. With an act
    // its message moves to the program's dialog while print() keeps show_dialog, and both spend
    // the act. The row with other_origin and alone is still refused, so a report outweighs the
    // frame flag.
    const std::vector<DialogCase> cases = {
        {"the site's page alone, unreported: its alert",
         message,
         unknown,
         alone,
         no_act,
         {show_dialog, nothing}},
        {"the site's page alone, unreported: its print()",
         print,
         unknown,
         alone,
         no_act,
         {show_dialog, nothing}},
        {"the top document beside a frame: its alert",
         message,
         top_document,
         frame,
         no_act,
         {show_dialog, nothing}},
        {"the top document beside a frame: its print()",
         print,
         top_document,
         frame,
         no_act,
         {show_dialog, nothing}},
        {"a frame of the page's origin beside another: its prompt",
         message,
         same_origin,
         frame,
         no_act,
         {show_dialog, nothing}},
        {"a frame of another origin, no act: a message",
         message,
         other_origin,
         frame,
         no_act,
         {refuse_dialog, nothing}},
        {"a frame of another origin with no response seen (srcdoc, sandboxed)",
         message,
         other_origin,
         alone,
         no_act,
         {refuse_dialog, nothing}},
        {"a frame of another origin, no act (or after Escape): print()",
         print,
         other_origin,
         frame,
         no_act,
         {refuse_dialog, nothing}},
        {"a frame of another origin after a click: a message in the program's dialog",
         message,
         other_origin,
         frame,
         act,
         {show_own_dialog, user_act}},
        {"a frame of another origin after a click: print()",
         print,
         other_origin,
         frame,
         act,
         {show_dialog, user_act}},
        {"unreported beside a frame (a print deferred to the load's end), no act",
         print,
         unknown,
         frame,
         no_act,
         {refuse_dialog, nothing}},
        {"unreported beside a frame after a click: a message in the program's dialog",
         message,
         unknown,
         frame,
         act,
         {show_own_dialog, user_act}},
    };
    for (const auto& [name, dialog, requester, foreign_frames, user_input, decision] : cases) {
        SCOPED_TRACE(name);
        // The address is the site's even when a foreign frame asks, so the outcome can't come from
        // the address. The act is carried by user_input; no gesture is set.
        const WebRequest asked{.address = kSitePage,
                               .signal = WebSignal::page_dialog,
                               .user_input = user_input,
                               .page = kSitePage,
                               .foreign_frames = foreign_frames,
                               .requester = requester,
                               .dialog = dialog};
        EXPECT_EQ(decide(asked, main_window_rules()), decision);
    }
}

// The strictest answer wins: refuse over ask, ask over grant. An empty list must refuse, because a
// fold that starts from grant and meets nothing stricter would allow a request for kinds the
// program does not offer. One refused kind also makes a question pointless, so {ask, refuse}
// refuses at once.
TEST(WebDecision, ARequestOfSeveralKindsGetsOneAnswer) {
    using enum WebAnswer;
    struct FoldCase {
        std::string name;
        std::vector<WebAnswer> per_kind;
        WebAnswer answer;
    };
    const std::vector<FoldCase> cases = {
        {"no kind the program offers (screen sharing)", {}, refuse_permission},
        {"camera and microphone, both allowed before",
         {grant_permission, grant_permission},
         grant_permission},
        {"one allowed before, one not answered",
         {grant_permission, ask_permission},
         ask_permission},
        {"one not answered, one refused", {ask_permission, refuse_permission}, refuse_permission},
        {"one allowed, one refused", {grant_permission, refuse_permission}, refuse_permission},
    };
    for (const auto& [name, per_kind, answer] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(permission_for_kinds(per_kind), answer);
    }
}

// A frame of another host, after one click of the user in it, sends the top frame elsewhere on a
// timer; the engine claims no gesture for any of these navigations. The translator spends what
// the decision says.
TEST(WebDecision, OneClickHandsOutOneAddressWhateverATimerDoes) {
    const auto rules = main_window_rules();
    bool input = true;
    int handed_out = 0;
    for (int i = 1; i <= 8; ++i) {
        const std::string address = "https://terceiro.example/spam-" + std::to_string(i);
        // user_acted stays true in all eight rounds, which makes input false mean a used click. If
        // it were false as well, the later rounds would look like a page's redirect before the
        // user acted, which is handed out without spending anything.
        const auto decided = decide(WebRequest{.address = address,
                                               .signal = WebSignal::top_frame_stopped,
                                               .user_input = input,
                                               .user_acted = true,
                                               .page = {}},
                                    rules);
        // Round 1 has input, is handed out and spends the act, so input turns false. Rounds 2 to 8
        // then get ignore. Without this step each round would see a fresh click and the count
        // would reach 8.
        if (decided.spends == Spends::user_act) {
            input = false;
        }
        handed_out += decided.answer == WebAnswer::hand_out_to_browser ? 1 : 0;
    }
    EXPECT_EQ(handed_out, 1);
}

// A document asks for a permission: `address` is the top document's, `foreign_frames` whether a
// frame of another origin is in the page, `remembered` what the user answered about the kind
// earlier in the run; no report names who asked.
WebRequest asks(PermissionKind kind, std::string_view address, bool foreign_frames = false,
                Remembered remembered = Remembered::nothing) {
    // page stays empty because a permission is judged by the top document's address.
    // foreign_frames is written even when false, since leaving it out would give the stricter
    // default that request() relies on.
    return WebRequest{.address = address,
                      .signal = WebSignal::permission,
                      .page = {},
                      .foreign_frames = foreign_frames,
                      .permission = kind,
                      .remembered = remembered};
}

// The same, with the extension's report naming who asked.
WebRequest reported(Requester requester, WebRequest request) {
    request.requester = requester;
    return request;
}

// A remembered yes does not replace the other conditions. With allowed, the site's page alone gets
// grant_permission, but another host, a frame of another origin, or an unreported location request
// beside such a frame is still refused. An answer given to the site can't serve someone else that
// way.
TEST(WebDecision, OnlyTheSitesOwnDocumentsOverHttpsAreAskedAboutPermissions) {
    using enum PermissionKind;
    using enum WebAnswer;
    using enum Remembered;
    constexpr bool frame = true;
    constexpr bool alone = false;
    // The port is left open here: app.ventarol.com.br:8443 may ask, while plain http, a
    // sub-domain, a blob and the packaged page may not. Beside a foreign frame an unreported
    // request is refused, except for notifications, where the engine itself turns down the frame's
    // own requests. The kind none is refused even when remembered as allowed.
    const std::vector<Case> cases = {
        {"notifications for the site's page", asks(notifications, kSitePage), ask_permission},
        {"clipboard for the site's page", asks(clipboard_read, kSitePage), ask_permission},
        {"location", asks(geolocation, kSitePage), ask_permission},
        {"camera", asks(camera, kSitePage), ask_permission},
        {"microphone", asks(microphone, kSitePage), ask_permission},
        {"the site on another port", asks(clipboard_read, "https://app.ventarol.com.br:8443/"),
         ask_permission},
        {"allowed earlier this run", asks(notifications, kSitePage, alone, allowed),
         grant_permission},
        {"blocked earlier this run", asks(notifications, kSitePage, alone, denied),
         refuse_permission},
        {"the site over plain http", asks(notifications, "http://app.ventarol.com.br/contas"),
         refuse_permission},
        {"notifications beside a frame of another origin (whose own the engine refuses)",
         asks(notifications, kSitePage, frame), ask_permission},
        {"the clipboard beside a frame of another origin, unreported",
         asks(clipboard_read, kSitePage, frame), refuse_permission},
        {"location beside such a frame, unreported, even once allowed",
         asks(geolocation, kSitePage, frame, allowed), refuse_permission},
        {"the camera beside such a frame (no report names its caller)",
         asks(camera, kSitePage, frame), refuse_permission},
        {"the top document's clipboard read beside a frame of another origin",
         reported(Requester::top_document, asks(clipboard_read, kSitePage, frame)), ask_permission},
        {"a frame of the page's origin, location once allowed, beside another",
         reported(Requester::same_origin, asks(geolocation, kSitePage, frame, allowed)),
         grant_permission},
        {"a frame of another origin's clipboard read",
         reported(Requester::other_origin, asks(clipboard_read, kSitePage, frame)),
         refuse_permission},
        {"a frame of another origin whose response was not seen (srcdoc, sandboxed)",
         reported(Requester::other_origin, asks(clipboard_read, kSitePage, alone)),
         refuse_permission},
        {"a frame of another origin's location, once allowed for the site",
         reported(Requester::other_origin, asks(geolocation, kSitePage, frame, allowed)),
         refuse_permission},
        {"the top document of another host, reported",
         reported(Requester::top_document, asks(clipboard_read, "https://outro.example/")),
         refuse_permission},
        {"another host", asks(camera, "https://outro.example/"), refuse_permission},
        {"another host, once allowed for the site",
         asks(camera, "https://outro.example/", alone, allowed), refuse_permission},
        {"a sub-domain of the site", asks(geolocation, "https://x.app.ventarol.com.br/"),
         refuse_permission},
        {"the packaged page", asks(notifications, "ventarol://localhost/index.html"),
         refuse_permission},
        {"the site's blob", asks(notifications, "blob:https://app.ventarol.com.br/4f1c"),
         refuse_permission},
        {"data:", asks(clipboard_read, "data:text/html,x"), refuse_permission},
        {"about:blank", asks(clipboard_read, "about:blank"), refuse_permission},
        {"no page yet", asks(notifications, ""), refuse_permission},
        {"a kind the program does not know", asks(none, kSitePage, alone, allowed),
         refuse_permission},
    };
    const auto rules = main_window_rules();
    for (const auto& [name, request, answer] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decide(request, rules).answer, answer);
    }
    // An empty rule names no site: nothing may ask.
    EXPECT_EQ(decide(asks(notifications, kSitePage), WebRules{}).answer, refuse_permission);
}

TEST(WebDecision, OnlyTheSitesOwnServerOverHttpsMakesTheUserChooseACertificate) {
    using enum WebAnswer;
    // The address is a bare origin here. for_proxy outweighs a matching origin, because a proxy on
    // the way is not the site's server and must not receive the user's certificate.
    const auto server = [](std::string_view origin, bool for_proxy = false) {
        WebRequest asked = request(WebSignal::client_certificate, origin);
        asked.for_proxy = for_proxy;
        return asked;
    };
    const std::vector<Case> cases = {
        {"the site's server", server("https://app.ventarol.com.br"), ask_certificate},
        {"the site's server on its default port", server("https://app.ventarol.com.br:443"),
         ask_certificate},
        {"the site on another port", server("https://app.ventarol.com.br:8443"),
         send_no_certificate},
        {"a proxy on the way to the site", server("https://app.ventarol.com.br", true),
         send_no_certificate},
        {"another host (a frame's)", server("https://outro.example.org"), send_no_certificate},
        {"a sub-domain of the site", server("https://x.app.ventarol.com.br"), send_no_certificate},
        {"plain http", server("http://app.ventarol.com.br"), send_no_certificate},
        {"the packaged page's scheme", server("ventarol://localhost"), send_no_certificate},
        {"no origin", server(""), send_no_certificate},
    };
    const auto rules = main_window_rules();
    for (const auto& [name, asked, answer] : cases) {
        SCOPED_TRACE(name);
        // Compares the whole Decision, so spends is also held to its default.
        EXPECT_EQ(decide(asked, rules), Decision{.answer = answer});
    }
    EXPECT_EQ(decide(server("https://app.ventarol.com.br"), WebRules{}).answer,
              send_no_certificate);
}

}  // namespace
}  // namespace ventarol::shell
