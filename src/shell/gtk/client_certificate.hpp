#pragma once

// A window's answers to sites that ask for a TLS client certificate. Only the site host, over
// https, may ask: the server of any other host (a frame of another site, say) is answered
// without a certificate and without a question. The user is asked once
// (certificate_question.hpp) while requests wait, and every waiting request gets the answer;
// the certificate chosen is kept for the run, in memory, and answers that host's later requests
// without asking; a token certificate's with the PIN typed in the question. When the user
// cancels, or the site's TLS connection fails once a certificate
// was sent (its server refused it in the handshake), the window shows the program's page saying
// so, naming the certificate, in place of the start page's "no connection" or an error page; a
// refused certificate is forgotten, and the host's requests are refused until that page's
// "Tentar de novo" brings the start page back.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/certificate_question.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

// The certificates chosen in this run, one per host; shared by the windows.
class CertificateChoices {
  public:
    GTlsCertificate* chosen(const std::string& host) const;
    void choose(const std::string& host, GObjectPtr<GTlsCertificate> certificate);
    void forget(const std::string& host);

  private:
    std::map<std::string, GObjectPtr<GTlsCertificate>, std::less<>> chosen_;
};

// The page shown when no certificate reached the site: `text` says why, and a button goes back
// to `start_page`. Both are HTML-escaped here.
std::string certificate_refused_page(const std::string& text, const std::string& start_page);

class ClientCertificates {
  public:
    ClientCertificates(GtkWindow* window, WebKitWebView* view, std::string site_host,
                       std::string start_page, std::shared_ptr<CertificateChoices> choices);
    ClientCertificates(const ClientCertificates&) = delete;
    ClientCertificates& operator=(const ClientCertificates&) = delete;
    ~ClientCertificates();

  private:
    static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                    gpointer self);
    static void on_request_cancelled(WebKitAuthenticationRequest* request, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_resource(WebKitWebView* view, WebKitWebResource* resource,
                            WebKitURIRequest* request, gpointer self);
    static void on_resource_failed(WebKitWebResource* resource, GError* error, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                   GError* error, gpointer self);
    bool from_site(WebKitAuthenticationRequest* request) const;
    void answered(GObjectPtr<GTlsCertificate> certificate);
    // Whether the failure of `uri` is the site refusing the certificate sent, which is then
    // said and forgotten.
    bool failed(const char* uri, const GError* error);
    void show_refusal(const std::string& text);

    GtkWindow* window_;
    WebKitWebView* view_;
    std::string site_host_;
    std::string start_page_;
    std::shared_ptr<CertificateChoices> choices_;
    std::vector<GObjectPtr<WebKitAuthenticationRequest>> waiting_;
    std::unique_ptr<CertificateQuestion> question_;
    // The user cancelled: the site's requests are refused until the start page shows again.
    bool refused_ = false;
    // The refusal page is loading: its commit is not the start page's.
    bool showing_refusal_ = false;
    SignalConnections waiting_signals_;
    SignalConnections resource_signals_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
