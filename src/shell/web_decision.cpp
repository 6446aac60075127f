#include "shell/web_decision.hpp"

#include <optional>

#include "shell/download_rules.hpp"
#include "shell/scheme_route.hpp"

namespace ventarol::shell {

namespace {

constexpr std::string_view kBlankPage = "about:blank";
constexpr std::string_view kPdfViewerScheme = "webkit-pdfjs-viewer";

bool is_web(const base::Url& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

// The address a blob: address was made by ("blob:https://host/uuid" -> "https://host/uuid").
std::optional<base::Url> blob_origin(const base::Url& blob) {
    auto inner = base::Url::parse(blob.path());
    if (!inner || inner->scheme() == "blob") {
        return std::nullopt;
    }
    return std::move(*inner);
}

bool may_show(const base::Url& url, const WebRules& rules) {
    return top_frame_may_show(url, rules.top_frame);
}

constexpr Decision kIgnore{WebAnswer::ignore, Spends::nothing};

Decision answer(WebAnswer answer) {
    return {answer, Spends::nothing};
}

// A web address the top frame may not show goes to the browser on the user's unused input, which
// it uses; without a gesture also while the user has not acted on the document (the top
// document's own script, a redirect).
Decision hand_out_web(const WebRequest& request) {
    if (request.user_input) {
        return {WebAnswer::hand_out_to_browser, Spends::user_act};
    }
    return request.user_gesture || request.user_acted ? kIgnore
                                                      : answer(WebAnswer::hand_out_to_browser);
}

// An address of a scheme the engine does not show, or nothing when it shows it. A second question
// while one is open is dropped, and uses the act as the first did.
std::optional<Decision> leave_by_scheme(const base::Url& url, const WebRequest& request) {
    const bool user_acted = request.user_gesture && request.user_input;
    switch (scheme_route(url.scheme())) {
        case SchemeRoute::engine:
            return std::nullopt;
        case SchemeRoute::desktop:
            return user_acted ? Decision{WebAnswer::hand_out_to_desktop, Spends::user_act}
                              : kIgnore;
        case SchemeRoute::ask:
            if (!user_acted) {
                return kIgnore;
            }
            return Decision{
                request.question_open ? WebAnswer::ignore : WebAnswer::ask_then_hand_out,
                Spends::user_act};
        case SchemeRoute::never:
            return kIgnore;
    }
    return kIgnore;
}

// A window of the program for `url`, or the address handed out. `opened` is the answer that
// lets the window open.
Decision new_window(const base::Url& url, const WebRequest& request, const WebRules& rules,
                    WebAnswer opened) {
    if (const auto leaving = leave_by_scheme(url, request)) {
        return *leaving;
    }
    if (url.href() == kBlankPage || may_show(url, rules)) {
        return answer(opened);
    }
    return is_web(url) ? hand_out_web(request) : kIgnore;
}

Decision navigation(const base::Url& url, const WebRequest& request, const WebRules& rules) {
    if (request.link_in_new_window) {
        return new_window(url, request, rules, WebAnswer::open_new_window);
    }
    if (const auto leaving = leave_by_scheme(url, request)) {
        return *leaving;
    }
    return answer(may_show(url, rules) ? WebAnswer::follow : WebAnswer::guard_top_frame);
}

Decision response(const base::Url& url, const WebRequest& request, const WebRules& rules) {
    if (!request.top_frame) {
        // A subframe's attachment would be a download no frame of another host should start.
        return answer(request.attachment ? WebAnswer::ignore : WebAnswer::follow);
    }
    if (!may_show(url, rules)) {
        return is_web(url) ? hand_out_web(request) : kIgnore;
    }
    return answer(request.attachment || !request.mime_supported ? WebAnswer::download
                                                                : WebAnswer::follow);
}

// Whether a data: download, a permission request or a dialog is the page's own: the top document's
// or a frame's of its origin. A request no report names is taken for the page's only while no frame
// of another origin is in the page.
bool asked_by_page(const WebRequest& request) {
    switch (request.requester) {
        case Requester::top_document:
        case Requester::same_origin:
            return true;
        case Requester::other_origin:
            return false;
        case Requester::unknown:
            return !request.foreign_frames;
    }
    return false;
}

WebAnswer download(const base::Url& url, const WebRequest& request, const WebRules& rules) {
    const auto page = base::Url::parse(request.page);
    if (!page || !rules.downloads_from || !rules.downloads_from(*page)) {
        return WebAnswer::refuse_download;
    }
    bool own = false;
    if (request.top_frame) {
        own = may_show(url, rules);
    } else if (is_pdf_viewer_blob(url.href())) {
        own = request.showing_pdf;  // the viewer's copy of the PDF the page is
    } else if (url.scheme() == "data") {
        // A data: address names no origin: it is the page's own when the extension saw a frame
        // of the page's origin activate a link to it, or, with no report, while no frame of
        // another origin is in the page.
        own = asked_by_page(request);
    } else {
        own = same_origin_download(url, *page);
    }
    return own ? WebAnswer::keep_download : WebAnswer::refuse_download;
}

Decision stopped(const base::Url& url, const WebRequest& request, const WebRules& rules) {
    // Only an address the top frame may not show is handed out, whatever the web process says.
    if (may_show(url, rules) || !is_web(url)) {
        return kIgnore;
    }
    return hand_out_web(request);
}

// Only the site's own top page over https may ask; what the user answered then holds for the run.
// An empty rule names no site, so nothing may ask. The engine refuses notifications to a frame of
// another origin itself.
WebAnswer permission(const base::Url& url, const WebRequest& request, const WebRules& rules) {
    const bool top_document =
        request.permission == PermissionKind::notifications || asked_by_page(request);
    const bool site_page = top_document && url.scheme() == "https" && may_show(url, rules);
    if (!site_page || request.permission == PermissionKind::none) {
        return WebAnswer::refuse_permission;
    }
    switch (request.remembered) {
        case Remembered::allowed:
            return WebAnswer::grant_permission;
        case Remembered::denied:
            return WebAnswer::refuse_permission;
        case Remembered::nothing:
            return WebAnswer::ask_permission;
    }
    return WebAnswer::refuse_permission;
}

// The page's own dialogs are the engine's; any other needs the user's act, and a message then
// comes in the program's own dialog.
Decision page_dialog(const WebRequest& request) {
    if (asked_by_page(request)) {
        return answer(WebAnswer::show_dialog);
    }
    if (!request.user_input) {
        return answer(WebAnswer::refuse_dialog);
    }
    return {
        request.dialog == PageDialog::print ? WebAnswer::show_dialog : WebAnswer::show_own_dialog,
        Spends::user_act};
}

// A load the web process stopped (moved to the stopped scheme) or that a policy answer replaced
// keeps the page shown, with no error page; any other failure shows the engine's.
Decision load_failed(const WebRequest& request) {
    const auto colon = request.address.find(':');
    const bool stopped =
        colon != std::string_view::npos && request.address.substr(0, colon) == kStoppedScheme;
    return answer(stopped || request.interrupted_by_policy ? WebAnswer::ignore : WebAnswer::follow);
}

// Only the site's own server, over https on its default port, makes the user choose a
// certificate: any other server (a frame of another host, a proxy) goes on without one.
Decision client_certificate(const base::Url& url, const WebRequest& request,
                            const WebRules& rules) {
    const auto host = url.host();
    const bool site = url.scheme() == "https" && !url.port() && host &&
                      rules.top_frame.allows(url.scheme(), *host) && !request.for_proxy;
    return answer(site ? WebAnswer::ask_certificate : WebAnswer::send_no_certificate);
}

}  // namespace

bool top_frame_may_show(const base::Url& url, const TopFrameRule& rule) {
    if (url.scheme() == "blob") {
        const auto origin = blob_origin(url);
        return origin && top_frame_may_show(*origin, rule);
    }
    const auto host = url.host();
    return host && rule.allows(url.scheme(), *host);
}

WebAnswer permission_for_kinds(std::span<const WebAnswer> per_kind) {
    if (per_kind.empty()) {
        return WebAnswer::refuse_permission;
    }
    bool ask = false;
    for (const WebAnswer answer : per_kind) {
        if (answer == WebAnswer::ask_permission) {
            ask = true;
        } else if (answer != WebAnswer::grant_permission) {
            return WebAnswer::refuse_permission;
        }
    }
    return ask ? WebAnswer::ask_permission : WebAnswer::grant_permission;
}

bool is_pdf_viewer_blob(std::string_view address) {
    const auto url = base::Url::parse(address);
    if (!url || url->scheme() != "blob") {
        return false;
    }
    const auto origin = blob_origin(*url);
    return origin && origin->scheme() == kPdfViewerScheme;
}

Decision decide(const WebRequest& request, const WebRules& rules) {
    if (request.signal == WebSignal::page_dialog) {
        return page_dialog(request);  // whatever the document's address
    }
    if (request.signal == WebSignal::load_failed) {
        return load_failed(request);  // whether the address parses or not
    }
    // A window asked for without an address (window.open()) starts blank.
    const bool blank_window = request.address.empty() && (request.signal == WebSignal::create ||
                                                          request.signal == WebSignal::new_window);
    const auto url = base::Url::parse(blank_window ? kBlankPage : request.address);
    if (!url) {
        // An address the navigation rule cannot read is the engine's business; but nothing is
        // saved or handed out from it.
        switch (request.signal) {
            case WebSignal::download_started:
                return answer(WebAnswer::refuse_download);
            case WebSignal::top_frame_stopped:
                return kIgnore;
            case WebSignal::permission:
                return answer(WebAnswer::refuse_permission);
            case WebSignal::client_certificate:
                return answer(WebAnswer::send_no_certificate);
            default:
                return answer(WebAnswer::follow);
        }
    }
    switch (request.signal) {
        case WebSignal::navigation:
            return navigation(*url, request, rules);
        case WebSignal::new_window:
            return new_window(*url, request, rules, WebAnswer::follow);
        case WebSignal::create:
            return new_window(*url, request, rules, WebAnswer::open_new_window);
        case WebSignal::response:
            return response(*url, request, rules);
        case WebSignal::download_started:
            return answer(download(*url, request, rules));
        case WebSignal::top_frame_stopped:
            return stopped(*url, request, rules);
        case WebSignal::permission:
            return answer(permission(*url, request, rules));
        case WebSignal::page_dialog:
            return page_dialog(request);
        case WebSignal::load_failed:
            return load_failed(request);
        case WebSignal::client_certificate:
            return client_certificate(*url, request, rules);
    }
    return kIgnore;
}

}  // namespace ventarol::shell
