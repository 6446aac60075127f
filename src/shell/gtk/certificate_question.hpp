#pragma once

// The question of which digital certificate to send to a site that asks for one (TLS client
// authentication): a modal dialog over the window, naming the site's host, where the user picks
// an A1 certificate (a PKCS#12 file, .p12 or .pfx) and types its password. The file and the
// password are read into memory only, and wiped there once the certificate has been made; the
// private key lives in the certificate object alone, never on disk or in a log.

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/error.hpp"
#include "shell/gtk/gobject.hpp"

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

    CertificateQuestion(GtkWindow* parent, const std::string& host, Answered answered);
    CertificateQuestion(const CertificateQuestion&) = delete;
    CertificateQuestion& operator=(const CertificateQuestion&) = delete;
    ~CertificateQuestion();

  private:
    static void on_response(GtkDialog* dialog, int response, gpointer self);
    static void on_browse(GtkButton* button, gpointer self);
    static void on_chosen(GtkNativeDialog* chooser, int response, gpointer self);
    void use_file();
    void finish(GObjectPtr<GTlsCertificate> certificate);

    Answered answered_;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* file_entry_ = nullptr;
    GtkWidget* password_entry_ = nullptr;
    GtkWidget* error_label_ = nullptr;
    GObjectPtr<GtkFileChooserNative> chooser_;
    SignalConnections signals_;
};

}  // namespace ventarol::shell::gtk
