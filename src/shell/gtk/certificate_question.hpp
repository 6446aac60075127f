#pragma once

// The question of which digital certificate to send to a site that asks for one (TLS client
// authentication): a modal dialog over the window, naming the site's host, where the user picks
// one of the certificates of the PKCS#11 tokens present (A3) and types the token's PIN, or an A1
// certificate (a PKCS#12 file, .p12 or .pfx) and types its password. The file and the
// password are read into memory only, and wiped there once the certificate has been made; the
// private key lives in the certificate object alone, never on disk or in a log. A token's PIN is
// wiped from its entry once tried, and lives on only in memory, in the certificate's key URI
// (token_certificates.hpp).

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/token_certificates.hpp"

namespace ventarol::shell::gtk {

// The certificate with its private key from the PKCS#12 file at `path`, opened with
// `password`; or why not, in the words the question shows.
base::Result<GObjectPtr<GTlsCertificate>> load_a1_certificate(const std::filesystem::path& path,
                                                              const char* password);

// The name a person knows the certificate by: its subject's common name, else the whole
// subject.
std::string certificate_name(GTlsCertificate* certificate);

class CertificateQuestion {
  public:
    // Called once: with the certificate chosen, or with nothing when the user cancelled (or the
    // question was dropped with its window). It may drop the question.
    using Answered = std::function<void(GObjectPtr<GTlsCertificate> certificate)>;

    // `tokens` are offered before the A1 file, the first one chosen; without them the question
    // asks for the file alone.
    CertificateQuestion(GtkWindow* parent, const std::string& host,
                        std::vector<TokenCertificate> tokens, Answered answered);
    CertificateQuestion(const CertificateQuestion&) = delete;
    CertificateQuestion& operator=(const CertificateQuestion&) = delete;
    ~CertificateQuestion();

  private:
    static void on_response(GtkDialog* dialog, int response, gpointer self);
    static void on_browse(GtkButton* button, gpointer self);
    static void on_chosen(GtkNativeDialog* chooser, int response, gpointer self);
    static void on_kind_toggled(GtkToggleButton* button, gpointer self);
    // The token certificate whose button is active; nullptr when the A1 file's is.
    const TokenCertificate* token_chosen() const;
    void use_token(const TokenCertificate& token);
    void use_file();
    void finish(GObjectPtr<GTlsCertificate> certificate);

    Answered answered_;
    std::vector<TokenCertificate> tokens_;
    // One button per token certificate, in the order of `tokens_`, then the A1 file's.
    std::vector<GtkWidget*> kind_buttons_;
    GtkWidget* file_grid_ = nullptr;
    GtkWidget* pin_grid_ = nullptr;
    GtkWidget* pin_entry_ = nullptr;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* file_entry_ = nullptr;
    GtkWidget* password_entry_ = nullptr;
    GtkWidget* error_label_ = nullptr;
    GObjectPtr<GtkFileChooserNative> chooser_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
