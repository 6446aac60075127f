/*
 * Asks the user for a client certificate when a site wants one, in a modal dialog offering token
 * certificates, if there are some, and an A1 file with its password. The accept button leads to
 * the token or the file path, and a refused attempt shows its error and keeps the dialog open for
 * another try. Success and cancel both end in `finish`, which closes the dialog before it hands
 * over the certificate, or null for a cancel. The callback may destroy the question, so nothing
 * touches the object after that call. Loading a file and reading a certificate's display name work
 * without the dialog.
 */
#include "shell/gtk/certificate_question.hpp"

#include <string.h>

#include <string_view>
#include <utility>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kTitle = "Certificado digital";
// The host goes between this and one of the two endings, so the spaces at the inner ends belong to
// the sentence.
constexpr std::string_view kAskStart = "O site ";
constexpr std::string_view kAskEnd =
    " pede um certificado digital. Escolha o arquivo do seu certificado A1 (.p12 ou .pfx) e "
    "digite a senha dele.";
constexpr std::string_view kAskTokensEnd =
    " pede um certificado digital. Escolha um certificado do token e digite o PIN dele, ou "
    "escolha o arquivo do seu certificado A1 (.p12 ou .pfx) e digite a senha dele.";
constexpr std::string_view kTokenStart = " (token ";
constexpr std::string_view kTokenEnd = ")";
constexpr std::string_view kA1Choice = "Arquivo A1 (.p12 ou .pfx)";
// The underscore marks the mnemonic letter, here Alt+I, and is not shown. The names for screen
// readers are separate strings because they are set as they stand, without mnemonic parsing.
constexpr std::string_view kPinLabel = "P_IN do token:";
constexpr std::string_view kPinName = "PIN do token";
constexpr std::string_view kFileLabel = "_Arquivo do certificado:";
constexpr std::string_view kFileName = "Arquivo do certificado";
constexpr std::string_view kBrowse = "_Procurar…";
constexpr std::string_view kBrowseName = "Procurar o arquivo do certificado";
constexpr std::string_view kPasswordLabel = "_Senha:";
constexpr std::string_view kPasswordName = "Senha do certificado";
constexpr std::string_view kCancel = "_Cancelar";
constexpr std::string_view kUse = "_Usar certificado";
constexpr std::string_view kChooserTitle = "Escolher o certificado digital";
constexpr std::string_view kChooserAccept = "_Abrir";
constexpr std::string_view kChooserCancel = "_Cancelar";
constexpr std::string_view kFilterName = "Certificados A1 (.p12, .pfx)";

constexpr std::string_view kNoFileText = "Escolha o arquivo do certificado.";
constexpr std::string_view kUnreadableText = "Não foi possível ler o arquivo do certificado.";
constexpr std::string_view kWrongPasswordText = "Senha incorreta.";
constexpr std::string_view kNotA1Text = "O arquivo não é um certificado A1 (.p12 ou .pfx).";

// Bytes of a file held in memory and wiped before they are freed.
class WipedBytes {
  public:
    WipedBytes() = default;
    // Not copyable: two objects holding one buffer would wipe and free it twice.
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() {
        if (data_ != nullptr) {
            // `explicit_bzero` is used because a compiler may drop a plain `memset` on memory that
            // is about to be freed.
            explicit_bzero(data_, size_);
            g_free(data_);
        }
    }
    // Call it once per object: a second read would replace `data_` without wiping or freeing the
    // first buffer. On failure GLib leaves the pointer null and the size zero, so the destructor
    // has nothing to do.
    bool read(const std::filesystem::path& path) {
        return g_file_get_contents(path.c_str(), &data_, &size_, nullptr) != FALSE;
    }
    const char* data() const { return data_; }
    gsize size() const { return size_; }

  private:
    char* data_ = nullptr;
    gsize size_ = 0;
};

void name_for_readers(GtkWidget* widget, std::string_view name) {
    atk_object_set_name(gtk_widget_get_accessible(widget), std::string{name}.c_str());
}

// Puts the label in column 0 and `widget` in column 1 of `row`, and ties the label's mnemonic to
// the widget, so that Alt with the marked letter moves the focus there. Returns `widget`, so a
// caller can create, place and keep an entry in one expression.
GtkWidget* labelled(GtkWidget* grid, int row, std::string_view label, GtkWidget* widget) {
    GtkWidget* text = gtk_label_new_with_mnemonic(std::string{label}.c_str());
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), widget);
    gtk_widget_set_halign(text, GTK_ALIGN_END);
    gtk_grid_attach(GTK_GRID(grid), text, 0, row, 1, 1);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_grid_attach(GTK_GRID(grid), widget, 1, row, 1, 1);
    return widget;
}

}  // namespace

// Reads the whole file into memory and has GLib decode it as PKCS #12 with `password`. The file's
// bytes are wiped on each way out, by the destructor of `bytes`. The errors are texts meant for
// the user, which the dialog shows unchanged.
base::Result<GObjectPtr<GTlsCertificate>> load_a1_certificate(const std::filesystem::path& path,
                                                              const char* password) {
    WipedBytes bytes;
    if (!bytes.read(path)) {
        return base::fail(kUnreadableText);
    }
    GError* raw = nullptr;
    GObjectPtr<GTlsCertificate> certificate{g_tls_certificate_new_from_pkcs12(
        reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), password, &raw)};
    // Takes ownership of the error at once, so both returns below free it; it is null on success.
    const GErrorPtr error{raw};
    // A file without the private key is refused here too: it is no A1 certificate.
    if (!certificate) {
        // A wrong password is told apart because the user can simply type it again; other decoding
        // failures count as a file of the wrong kind.
        return base::fail(
            g_error_matches(error.get(), G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD)
                ? kWrongPasswordText
                : kNotA1Text);
    }
    return certificate;
}

// Gives the first CN of the subject with its escapes undone, the whole subject when it has no CN,
// and an empty string when the certificate gives no subject.
std::string certificate_name(GTlsCertificate* certificate) {
    const GCharPtr subject{g_tls_certificate_get_subject_name(certificate)};
    if (!subject) {
        return {};
    }
    // GnuTLS writes the subject as RFC 4514 text: "CN=...,O=...", with commas inside a value
    // escaped.
    const std::string_view text{subject.get()};
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != ',') {
            // A backslash takes the next character with it, so an escaped comma does not end the
            // part: `O=Silva\, Filhos,CN=Ana` splits into `O=Silva\, Filhos` and `CN=Ana`.
            end += text[end] == '\\' ? 2 : 1;
        }
        // A backslash as the last character moves `end` one past the text, hence the `min`.
        const auto part = text.substr(start, std::min(end, text.size()) - start);
        if (part.starts_with("CN=")) {
            std::string name;
            // Starts at 3 to skip `CN=`. A backslash is dropped and the character after it kept,
            // so `CN=Silva\, Ana` gives `Silva, Ana`.
            for (std::size_t i = 3; i < part.size(); ++i) {
                if (part[i] == '\\' && i + 1 < part.size()) {
                    ++i;
                }
                name += part[i];
            }
            return name;
        }
        start = end + 1;
    }
    return std::string{text};
}

// Builds and shows the dialog without waiting for an answer, which comes later through `answered`.
// Without tokens there are no radio buttons and no PIN field, only the file form.
CertificateQuestion::CertificateQuestion(GtkWindow* parent, const std::string& host,
                                         std::vector<TokenCertificate> tokens, Answered answered)
    : answered_(std::move(answered)), tokens_(std::move(tokens)) {
    dialog_ = gtk_dialog_new_with_buttons(
        std::string{kTitle}.c_str(), parent,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        std::string{kCancel}.c_str(), GTK_RESPONSE_CANCEL, std::string{kUse}.c_str(),
        GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_ACCEPT);
    // The dialog can be destroyed along with its parent window. The weak pointer then sets
    // `dialog_` to null, which the destructor and `finish` check before destroying it.
    g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog_));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 12);
    const std::string ask =
        std::string{kAskStart} + host + std::string{tokens_.empty() ? kAskEnd : kAskTokensEnd};
    GtkWidget* text = gtk_label_new(ask.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_box_pack_start(GTK_BOX(content), text, FALSE, FALSE, 0);

    // The label of a radio button is its accessible name; arrows move within the group.
    GtkWidget* group = nullptr;
    for (const auto& token : tokens_) {
        std::string label = token.name;
        // A name `Ana` with token `T1` reads `Ana (token T1)`; with an empty token it is just
        // `Ana`.
        if (!token.token.empty()) {
            label += std::string{kTokenStart} + token.token + std::string{kTokenEnd};
        }
        // A null group member starts a new group, whose first button GTK makes active, so the
        // first token is the initial choice.
        group = gtk_radio_button_new_with_label_from_widget(
            group != nullptr ? GTK_RADIO_BUTTON(group) : nullptr, label.c_str());
        // Button i stands for `tokens_[i]`, which `token_chosen` relies on. The A1 button is added
        // after the tokens and so has no token at its index.
        kind_buttons_.push_back(group);
        gtk_box_pack_start(GTK_BOX(content), group, FALSE, FALSE, 0);
    }
    if (!tokens_.empty()) {
        pin_grid_ = gtk_grid_new();
        gtk_grid_set_column_spacing(GTK_GRID(pin_grid_), 6);
        pin_entry_ = labelled(pin_grid_, 0, kPinLabel, gtk_entry_new());
        gtk_entry_set_visibility(GTK_ENTRY(pin_entry_), FALSE);
        gtk_entry_set_input_purpose(GTK_ENTRY(pin_entry_), GTK_INPUT_PURPOSE_PIN);
        // Enter in this field presses the default button, which is the accept response set above.
        gtk_entry_set_activates_default(GTK_ENTRY(pin_entry_), TRUE);
        name_for_readers(pin_entry_, kPinName);
        gtk_box_pack_start(GTK_BOX(content), pin_grid_, FALSE, FALSE, 0);
        GtkWidget* a1 = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group),
                                                                    std::string{kA1Choice}.c_str());
        kind_buttons_.push_back(a1);
        gtk_box_pack_start(GTK_BOX(content), a1, FALSE, FALSE, 0);
        // Watching the A1 button is enough: it emits `toggled` both when it is chosen and when a
        // token takes over from it.
        signals_.connect(a1, "toggled", G_CALLBACK(on_kind_toggled), this);
    }

    GtkWidget* grid = gtk_grid_new();
    file_grid_ = grid;
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    file_entry_ = labelled(grid, 0, kFileLabel, gtk_entry_new());
    name_for_readers(file_entry_, kFileName);
    GtkWidget* browse = gtk_button_new_with_mnemonic(std::string{kBrowse}.c_str());
    name_for_readers(browse, kBrowseName);
    gtk_grid_attach(GTK_GRID(grid), browse, 2, 0, 1, 1);
    password_entry_ = labelled(grid, 1, kPasswordLabel, gtk_entry_new());
    gtk_entry_set_visibility(GTK_ENTRY(password_entry_), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(password_entry_), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_activates_default(GTK_ENTRY(password_entry_), TRUE);
    name_for_readers(password_entry_, kPasswordName);
    gtk_box_pack_start(GTK_BOX(content), grid, FALSE, FALSE, 0);

    error_label_ = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(error_label_), 0);
    gtk_box_pack_start(GTK_BOX(content), error_label_, FALSE, FALSE, 0);

    signals_.connect(browse, "clicked", G_CALLBACK(on_browse), this);
    signals_.connect(dialog_, "response", G_CALLBACK(on_response), this);
    gtk_widget_show_all(dialog_);
    // Must follow `gtk_widget_show_all`, which would show the empty error line again.
    gtk_widget_hide(error_label_);
    if (tokens_.empty()) {
        gtk_widget_grab_focus(file_entry_);
    } else {
        // The first token starts out active without a `toggled` signal from the A1 button, so the
        // file form is disabled by hand to match.
        gtk_widget_set_sensitive(file_grid_, FALSE);
        gtk_widget_grab_focus(kind_buttons_.front());
    }
}

void CertificateQuestion::on_kind_toggled(GtkToggleButton* button, gpointer self) {
    auto& question = *static_cast<CertificateQuestion*>(self);
    const bool file = gtk_toggle_button_get_active(button) != FALSE;
    gtk_widget_set_sensitive(question.file_grid_, file ? TRUE : FALSE);
    // `pin_grid_` exists here, since the button with this handler is created only along with it.
    gtk_widget_set_sensitive(question.pin_grid_, file ? FALSE : TRUE);
    gtk_widget_hide(question.error_label_);
}

// Null means the A1 file: either its button is active, or there are no tokens and the loop does
// not run. With two tokens, buttons 0 and 1 give a token and button 2 gives null.
const TokenCertificate* CertificateQuestion::token_chosen() const {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(kind_buttons_[i])) != FALSE) {
            return &tokens_[i];
        }
    }
    return nullptr;
}

void CertificateQuestion::use_token(const TokenCertificate& token) {
    // The text belongs to the entry, so the unlocking has to be done with it before the entry is
    // cleared below. The PIN is cleared after success and failure alike.
    auto unlocked = unlock_token_certificate(token, gtk_entry_get_text(GTK_ENTRY(pin_entry_)));
    // GTK wipes an entry's text as it replaces it.
    gtk_entry_set_text(GTK_ENTRY(pin_entry_), "");
    if (!unlocked) {
        gtk_label_set_text(GTK_LABEL(error_label_), unlocked.error().text.c_str());
        gtk_widget_show(error_label_);
        gtk_widget_grab_focus(pin_entry_);
        return;
    }
    // `token` points into `tokens_`, which may be gone once this returns.
    finish(std::move(*unlocked));
}

// Closes whatever is still open, without calling `answered_`: a question dropped before its answer
// gives none.
CertificateQuestion::~CertificateQuestion() {
    // First, so that closing the dialogs below cannot call handlers on an object being destroyed.
    signals_.disconnect_all();
    if (chooser_) {
        // This closes the native dialog but does not drop our reference, which `chooser_` does as
        // a member.
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
    }
    if (dialog_ != nullptr) {
        GtkWidget* dialog = dialog_;
        // The weak pointer holds the address of a member, so it must be removed before that member
        // goes.
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
        gtk_widget_destroy(dialog);
    }
}

void CertificateQuestion::on_browse(GtkButton*, gpointer self) {
    auto& question = *static_cast<CertificateQuestion*>(self);
    // A chooser is already open. `on_chosen` empties `chooser_`, after which the button works
    // again.
    if (question.chooser_) {
        return;
    }
    question.chooser_.reset(gtk_file_chooser_native_new(
        std::string{kChooserTitle}.c_str(), GTK_WINDOW(question.dialog_),
        GTK_FILE_CHOOSER_ACTION_OPEN, std::string{kChooserAccept}.c_str(),
        std::string{kChooserCancel}.c_str()));
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, std::string{kFilterName}.c_str());
    // The patterns distinguish case, so both spellings are listed.
    for (const char* pattern : {"*.p12", "*.P12", "*.pfx", "*.PFX"}) {
        gtk_file_filter_add_pattern(filter, pattern);
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(question.chooser_.get()), filter);
    question.signals_.connect(question.chooser_.get(), "response", G_CALLBACK(on_chosen), self);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(question.chooser_.get()));
}

void CertificateQuestion::on_chosen(GtkNativeDialog* chooser, int response, gpointer self) {
    auto& question = *static_cast<CertificateQuestion*>(self);
    if (response == GTK_RESPONSE_ACCEPT) {
        const GCharPtr file{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))};
        // Without a local file name the entry keeps its text, as it does after a cancel.
        if (file) {
            gtk_entry_set_text(GTK_ENTRY(question.file_entry_), file.get());
            gtk_widget_grab_focus(question.password_entry_);
        }
    }
    // Released on the next turn of the loop: the chooser is still inside its own signal.
    g_idle_add(
        [](gpointer chooser_object) {
            // Drops the reference that `chooser_` gave up through `release()`.
            g_object_unref(chooser_object);
            return G_SOURCE_REMOVE;
        },
        question.chooser_.release());
}

// Escape and the dialog's close button answer GTK_RESPONSE_DELETE_EVENT: a cancel.
void CertificateQuestion::on_response(GtkDialog*, int response, gpointer self) {
    auto& question = *static_cast<CertificateQuestion*>(self);
    if (response == GTK_RESPONSE_ACCEPT) {
        if (const TokenCertificate* token = question.token_chosen()) {
            question.use_token(*token);
        } else {
            question.use_file();
        }
        // Either the attempt failed and the dialog stays open, or `finish` has run and `question`
        // may no longer exist.
        return;
    }
    question.finish(nullptr);
}

// The file counterpart of `use_token`: it reaches `finish` only with a loaded certificate, and
// otherwise puts the focus on the field to correct.
void CertificateQuestion::use_file() {
    const std::string file = gtk_entry_get_text(GTK_ENTRY(file_entry_));
    if (file.empty()) {
        gtk_label_set_text(GTK_LABEL(error_label_), std::string{kNoFileText}.c_str());
        gtk_widget_show(error_label_);
        gtk_widget_grab_focus(file_entry_);
        return;
    }
    auto loaded = load_a1_certificate(file, gtk_entry_get_text(GTK_ENTRY(password_entry_)));
    // GTK wipes an entry's text as it replaces it.
    gtk_entry_set_text(GTK_ENTRY(password_entry_), "");
    if (!loaded) {
        gtk_label_set_text(GTK_LABEL(error_label_), loaded.error().text.c_str());
        gtk_widget_show(error_label_);
        gtk_widget_grab_focus(password_entry_);
        return;
    }
    finish(std::move(*loaded));
}

void CertificateQuestion::finish(GObjectPtr<GTlsCertificate> certificate) {
    // Moved to a local first: a further call would find no callback to run, and the function
    // outlives the question if the callback destroys it.
    auto answered = std::exchange(answered_, nullptr);
    // Done before the dialog is destroyed, so that its closing cannot come back as a response.
    signals_.disconnect_all();
    if (dialog_ != nullptr) {
        GtkWidget* dialog = dialog_;
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
        // Tells the destructor that the dialog is already gone.
        dialog_ = nullptr;
        gtk_widget_destroy(dialog);
    }
    if (answered) {
        answered(std::move(certificate));  // may drop the question
    }
}

}  // namespace ventarol::shell::gtk
