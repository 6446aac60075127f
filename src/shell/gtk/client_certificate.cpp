/*
 * Answers a web view's requests for a TLS client certificate on behalf of one site host, and loads
 * a refusal page when none gets through. A request passes from on_authenticate through from_site,
 * and is then settled at once from refused_ or choices_, or held in waiting_ until the question
 * calls answered(). Failures arrive by two signals, for single resources and for page loads, and
 * meet in failed(). The choices are shared through a pointer, while refused_ and showing_refusal_
 * belong to this object and are cleared by on_load_changed as pages commit.
 */
#include "shell/gtk/client_certificate.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/certificate_refused_page.hpp"
#include "shell/gtk/token_certificates.hpp"
#include "shell/web_decision.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kHttps = "https";
constexpr std::string_view kNoCertificateStart = "O site ";
constexpr std::string_view kNoCertificateEnd =
    " pediu um certificado digital e nenhum foi escolhido, por isso a conexão segura (TLS) "
    "com ele não se completou. Sem o certificado o site não abre.";
constexpr std::string_view kRefusedMiddle = " recusou o certificado digital “";
constexpr std::string_view kRefusedEnd =
    "”, por isso a conexão segura (TLS) com ele não se completou. Tente de novo com outro "
    "certificado.";

// Works character by character, so the ampersands it writes are not escaped again: `a<b&c` becomes
// `a&lt;b&amp;c`. Both quote marks are covered too, which keeps the result usable inside an
// attribute value.
std::string html_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Fills in the first occurrence of the key only; a text without the key is left as it was.
void replace(std::string& text, std::string_view key, const std::string& value) {
    const auto at = text.find(key);
    if (at != std::string::npos) {
        text.replace(at, key.size(), value);
    }
}

}  // namespace

// The pointer is borrowed from the map: it holds until that host's entry is replaced or forgotten.
// Null means no choice has been kept for the host.
GTlsCertificate* CertificateChoices::chosen(const std::string& host) const {
    const auto found = chosen_.find(host);
    return found != chosen_.end() ? found->second.get() : nullptr;
}

void CertificateChoices::choose(const std::string& host, GObjectPtr<GTlsCertificate> certificate) {
    chosen_[host] = std::move(certificate);
}

void CertificateChoices::forget(const std::string& host) {
    chosen_.erase(host);
}

// Values are escaped before they go into the template, so markup in a host or certificate name
// shows as text while the template's own tags stay intact.
std::string certificate_refused_page(const std::string& text, const std::string& start_page) {
    std::string page{certificate_refused_html.begin(), certificate_refused_html.end()};
    replace(page, "@TEXT@", html_escaped(text));
    replace(page, "@START@", html_escaped(start_page));
    return page;
}

ClientCertificates::ClientCertificates(GtkWindow* window, WebKitWebView* view,
                                       std::string site_host, std::string start_page,
                                       std::shared_ptr<CertificateChoices> choices)
    : window_(window),
      view_(view),
      site_host_(std::move(site_host)),
      start_page_(std::move(start_page)),
      choices_(std::move(choices)) {
    // The handlers get this object as a bare pointer, so it must stay at its address while
    // connected; the destructor disconnects them.
    signals_.connect(view_, "authenticate", G_CALLBACK(on_authenticate), this);
    signals_.connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    signals_.connect(view_, "resource-load-started", G_CALLBACK(on_resource), this);
    signals_.connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
}

// Once a certificate went to the site, a failed TLS connection to it is the site refusing it:
// the start page's request (which would say "no connection") or a page of the site.
void ClientCertificates::on_resource(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                                     gpointer self) {
    auto& certificates = *static_cast<ClientCertificates*>(self);
    if (certificates.choices_->chosen(certificates.site_host_) != nullptr) {
        certificates.resource_signals_.connect(resource, "failed", G_CALLBACK(on_resource_failed),
                                               self);
    }
}

void ClientCertificates::on_resource_failed(WebKitWebResource* resource, GError* error,
                                            gpointer self) {
    // The result is dropped here: this signal has no default handling to hold back, unlike
    // load-failed.
    static_cast<ClientCertificates*>(self)->failed(webkit_web_resource_get_uri(resource), error);
}

gboolean ClientCertificates::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri,
                                            GError* error, gpointer self) {
    // TRUE tells the engine the failure is dealt with, so its own error page does not replace the
    // refusal page.
    return static_cast<ClientCertificates*>(self)->failed(uri, error) ? TRUE : FALSE;
}

bool ClientCertificates::failed(const char* uri, const GError* error) {
    GTlsCertificate* sent = choices_->chosen(site_host_);
    // Only errors of the TLS domain count as a refusal. A failed name lookup or a dropped network
    // leaves the chosen certificate in place.
    if (sent == nullptr || uri == nullptr || error == nullptr || error->domain != G_TLS_ERROR) {
        return false;
    }
    const GPtr<GUri, g_uri_unref> parsed{g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)};
    if (!parsed || g_strcmp0(g_uri_get_scheme(parsed.get()), kHttps.data()) != 0 ||
        g_uri_get_host(parsed.get()) != site_host_) {
        return false;
    }
    // The message is built before the choice is forgotten, because `sent` is borrowed from
    // choices_ and may die with its entry.
    const std::string text = std::string{kNoCertificateStart} + site_host_ +
                             std::string{kRefusedMiddle} + certificate_name(sent) +
                             std::string{kRefusedEnd};
    // The next try asks again.
    choices_->forget(site_host_);
    show_refusal(text);
    return true;
}

// Sets both flags before loading, since the load's commit is judged by them. The page is loaded
// under the start page's address, so the view's URI alone cannot tell the two apart. Dropping the
// resource signals keeps further failures of the old page from coming back here.
void ClientCertificates::show_refusal(const std::string& text) {
    refused_ = true;
    showing_refusal_ = true;
    resource_signals_.disconnect_all();
    webkit_web_view_load_alternate_html(view_, certificate_refused_page(text, start_page_).c_str(),
                                        start_page_.c_str(), nullptr);
}

ClientCertificates::~ClientCertificates() {
    signals_.disconnect_all();
    // Must come before the loop below: on_request_cancelled erases from waiting_, which would
    // upset the iteration if a cancel call emitted the signal.
    waiting_signals_.disconnect_all();
    question_.reset();
    for (const auto& request : waiting_) {
        webkit_authentication_request_cancel(request.get());
    }
}

// The engine names the origin whose server asked; whether the user is asked about it is the
// window's decision.
bool ClientCertificates::from_site(WebKitAuthenticationRequest* request) const {
    // The caller owns this origin, hence the unref below. Without an origin the address stays
    // empty and is still passed to decide().
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    std::string address;
    if (origin != nullptr) {
        const gchar* protocol = webkit_security_origin_get_protocol(origin);
        address = std::string{protocol != nullptr ? protocol : ""} + "://" +
                  webkit_authentication_request_get_host(request);
        webkit_security_origin_unref(origin);
        if (const guint port = webkit_authentication_request_get_port(request); port != 0) {
            address += ":" + std::to_string(port);
        }
    }
    WebRequest asked;
    asked.address = address;
    asked.signal = WebSignal::client_certificate;
    asked.for_proxy = webkit_authentication_request_is_for_proxy(request) != FALSE;
    WebRules rules;
    rules.top_frame.site_host = site_host_;
    return decide(asked, rules).answer == WebAnswer::ask_certificate;
}

gboolean ClientCertificates::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                             gpointer self) {
    const auto scheme = webkit_authentication_request_get_scheme(request);
    // A token certificate goes with its PIN (token_certificates.hpp); the engine asks for one
    // only when the token no longer takes it, and the handshake then fails.
    if (scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    if (scheme != WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED) {
        return FALSE;  // the engine's own handling: sign-in dialogs for HTTP authentication
    }
    auto& certificates = *static_cast<ClientCertificates*>(self);
    // Another host's server goes on as if the user had no certificate.
    if (!certificates.from_site(request)) {
        webkit_authentication_request_authenticate(request, nullptr);
        return TRUE;
    }
    // Checked before the kept choices, so this window goes on refusing even if another window
    // sharing them has since chosen a certificate for the host.
    if (certificates.refused_) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    if (GTlsCertificate* chosen = certificates.choices_->chosen(certificates.site_host_)) {
        WebKitCredential* credential =
            webkit_credential_new_for_certificate(chosen, WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
        // The request does not take over the credential, so it is freed here. With no persistence
        // asked of the engine, choices_ is what remembers the certificate.
        webkit_authentication_request_authenticate(request, credential);
        webkit_credential_free(credential);
        return TRUE;
    }
    // The answer comes after this handler has returned, so a reference of our own keeps the
    // request alive until then.
    certificates.waiting_.push_back(g_ref(request));
    certificates.waiting_signals_.connect(request, "cancelled", G_CALLBACK(on_request_cancelled),
                                          self);
    // Requests that arrive while the question is open just join waiting_. The callback may hold a
    // reference to this object because the question is owned by it.
    if (!certificates.question_) {
        certificates.question_ = std::make_unique<CertificateQuestion>(
            certificates.window_, certificates.site_host_, token_certificates(),
            [&certificates](GObjectPtr<GTlsCertificate> certificate) {
                certificates.answered(std::move(certificate));
            });
    }
    return TRUE;
}

// Drops a request the engine gave up on, so it is not answered later. The question stays open even
// if none is left waiting, and a certificate then chosen is still kept for later requests.
void ClientCertificates::on_request_cancelled(WebKitAuthenticationRequest* request, gpointer self) {
    auto& waiting = static_cast<ClientCertificates*>(self)->waiting_;
    std::erase_if(waiting, [request](const auto& held) { return held.get() == request; });
}

void ClientCertificates::answered(GObjectPtr<GTlsCertificate> certificate) {
    // The list is moved out first, so a "cancelled" signal raised during the loops finds an empty
    // waiting_ and cannot disturb the iteration.
    auto waiting = std::exchange(waiting_, {});
    if (!certificate) {
        for (const auto& request : waiting) {
            webkit_authentication_request_cancel(request.get());
        }
        show_refusal(std::string{kNoCertificateStart} + site_host_ +
                     std::string{kNoCertificateEnd});
    } else {
        WebKitCredential* credential = webkit_credential_new_for_certificate(
            certificate.get(), WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
        for (const auto& request : waiting) {
            webkit_authentication_request_authenticate(request.get(), credential);
        }
        webkit_credential_free(credential);
        // Moved only now, after the credential has been made from it and the waiting requests
        // answered.
        choices_->choose(site_host_, std::move(certificate));
    }
    waiting_signals_.disconnect_all();
    question_.reset();  // it has closed its dialog and touches nothing after this answer
}

void ClientCertificates::on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                                         gpointer self) {
    auto& certificates = *static_cast<ClientCertificates*>(self);
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    // Once a new page commits, failures of resources watched until then no longer count as the
    // site's refusal.
    certificates.resource_signals_.disconnect_all();
    // The flag is used up by one commit. Without this return, the refusal page, which carries the
    // start page's address, would clear refused_ at once and the site could ask again behind it.
    if (std::exchange(certificates.showing_refusal_, false)) {
        return;
    }
    // Only the real start page lifts the refusal; a commit of any other address leaves refused_ as
    // it is.
    if (g_strcmp0(webkit_web_view_get_uri(view), certificates.start_page_.c_str()) == 0) {
        certificates.refused_ = false;
    }
}

}  // namespace ventarol::shell::gtk
