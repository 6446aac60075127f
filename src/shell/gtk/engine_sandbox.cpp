/*
 * Probes whether bubblewrap can build a sandbox here, asks the user what to do when it cannot, and
 * turns the sandbox on for a web context. The probe's constructor only starts the launcher; its
 * exit is collected later by starts(), so the caller can work in between. The question is a modal
 * dialog and needs GTK to be initialised.
 */
#include "shell/gtk/engine_sandbox.hpp"

#include <gtk/gtk.h>

#include <array>
#include <string_view>

namespace ventarol::shell::gtk {

namespace {

// The launcher the engine itself uses, asked for the namespaces the engine asks for.
constexpr char kLauncher[] = "/usr/bin/bwrap";
// The whole file system is bound read-only so that the test command finds its libraries, with a
// new /dev and /proc on top. What follows "--" is the command run inside; it does nothing but
// succeed, so a failing exit points at the set-up.
constexpr std::array<std::string_view, 11> kProbeArguments = {
    "--ro-bind",         "/",  "/",        "--dev", "/dev", "--proc", "/proc", "--unshare-all",
    "--die-with-parent", "--", "/bin/true"};

constexpr char kTitle[] = "Ventarol";
constexpr char kHeadline[] = "Não foi possível iniciar a proteção do navegador interno.";
constexpr char kExplanation[] =
    "O Ventarol isola as páginas que mostra, para que uma falha do navegador interno não "
    "alcance seus arquivos. Neste computador esse isolamento não pôde ser iniciado (o "
    "bubblewrap está ausente ou o sistema não permite criá-lo).\n\n"
    "Você pode fechar o Ventarol ou continuar sem essa proteção somente desta vez.";
constexpr char kClose[] = "Fechar";
constexpr char kGoOn[] = "Continuar sem proteção";

}  // namespace

SandboxProbe::SandboxProbe() {
    auto started = platform::start_program(
        kLauncher, std::vector<std::string>(kProbeArguments.begin(), kProbeArguments.end()),
        platform::ProgramOutput::discarded);
    if (started) {
        check_ = std::move(*started);
    }
}

bool SandboxProbe::starts() {
    if (!check_) {
        return false;
    }
    // Taking the check out leaves check_ empty, so a second call returns false even if the first
    // returned true; callers must keep the answer.
    const auto check = std::move(check_);
    const auto ended = check->wait();
    return ended && ended->succeeded();
}

bool run_without_sandbox_agreed() {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_NONE, "%s", kHeadline);
    gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", kExplanation);
    gtk_dialog_add_button(GTK_DIALOG(dialog), kGoOn, GTK_RESPONSE_ACCEPT);
    GtkWidget* close = gtk_dialog_add_button(GTK_DIALOG(dialog), kClose, GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    gtk_widget_grab_focus(close);  // the safe answer is the one a key press gives
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the dialog by Escape or by its window button gives GTK_RESPONSE_DELETE_EVENT, which
    // counts as a no, just as kClose does.
    return response == GTK_RESPONSE_ACCEPT;
}

// Call before the context starts its first web process: WebKit does not accept sandbox changes
// after that.
void confine_web_processes(WebKitWebContext* context, const std::vector<std::string>& writable) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    for (const auto& folder : writable) {
        // FALSE is the read_only argument, so the folder is mounted writable.
        webkit_web_context_add_path_to_sandbox(context, folder.c_str(), FALSE);
    }
}

}  // namespace ventarol::shell::gtk
