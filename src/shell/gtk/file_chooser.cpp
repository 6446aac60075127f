#include "shell/gtk/file_chooser.hpp"

#include <string_view>
#include <vector>

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kChooseFileTitle = "Escolher arquivo";
constexpr std::string_view kChooseFilesTitle = "Escolher arquivos";
constexpr std::string_view kChooseLabel = "_Escolher";
constexpr std::string_view kCancelLabel = "_Cancelar";
constexpr std::string_view kAcceptedFilesName = "Arquivos aceitos pela página";
constexpr std::string_view kAllFilesName = "Todos os arquivos";

using GSListPtr = GPtr<GSList, g_slist_free>;

// The chosen files' paths, each released with the list.
std::vector<GCharPtr> chosen_paths(GtkFileChooser* chooser) {
    std::vector<GCharPtr> paths;
    const GSListPtr list{gtk_file_chooser_get_filenames(chooser)};
    for (GSList* item = list.get(); item != nullptr; item = item->next) {
        paths.emplace_back(static_cast<char*>(item->data));
    }
    return paths;
}

// The types of the input's accept attribute, shown first, then every file, as browsers offer
// them: the attribute is the page's suggestion, not a rule. The engine passes on MIME types
// only (such as "image/*"), not extensions.
void add_filters(GtkFileChooser* chooser, WebKitFileChooserRequest* request) {
    const gchar* const* types = webkit_file_chooser_request_get_mime_types(request);
    if (types == nullptr || types[0] == nullptr) {
        return;
    }
    GtkFileFilter* accepted = gtk_file_filter_new();
    gtk_file_filter_set_name(accepted, kAcceptedFilesName.data());
    for (const gchar* const* type = types; *type != nullptr; ++type) {
        gtk_file_filter_add_mime_type(accepted, *type);
    }
    gtk_file_chooser_add_filter(chooser, accepted);  // takes the new, floating filter
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, kAllFilesName.data());
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
    gtk_file_chooser_set_filter(chooser, accepted);
}

}  // namespace

FileChooser::FileChooser(GtkWindow* window, WebKitWebView* view) : window_(window) {
    signals_.connect(view, "run-file-chooser", G_CALLBACK(on_run), this);
}

FileChooser::~FileChooser() {
    cancel();
}

gboolean FileChooser::on_run(WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) {
    static_cast<FileChooser*>(self)->run(request);
    return TRUE;
}

void FileChooser::run(WebKitFileChooserRequest* request) {
    // The engine asks again only once the previous request is answered; should it not, the
    // newer request is the one the user sees.
    cancel();
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
    chooser_.reset(gtk_file_chooser_native_new(
        (multiple ? kChooseFilesTitle : kChooseFileTitle).data(), window_,
        GTK_FILE_CHOOSER_ACTION_OPEN, kChooseLabel.data(), kCancelLabel.data()));
    request_ = g_ref(request);
    auto* chooser = GTK_FILE_CHOOSER(chooser_.get());
    gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, request);
    // The file the input holds already, if any, is where the chooser opens.
    const gchar* const* selected = webkit_file_chooser_request_get_selected_files(request);
    if (selected != nullptr && selected[0] != nullptr) {
        gtk_file_chooser_set_filename(chooser, selected[0]);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    chooser_signals_.connect(chooser_.get(), "response", G_CALLBACK(on_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

void FileChooser::on_response(GtkNativeDialog*, int response, gpointer self) {
    static_cast<FileChooser*>(self)->answer(response);
}

void FileChooser::answer(int response) {
    if (!request_ || !chooser_) {
        return;
    }
    if (response != GTK_RESPONSE_ACCEPT) {
        cancel();
        return;
    }
    const auto paths = chosen_paths(GTK_FILE_CHOOSER(chooser_.get()));
    if (paths.empty()) {
        cancel();
        return;
    }
    std::vector<const gchar*> files;
    for (const auto& path : paths) {
        files.push_back(path.get());
    }
    files.push_back(nullptr);
    webkit_file_chooser_request_select_files(request_.get(), files.data());
    request_.reset();
    // The emission holds its own reference to the chooser while this handler runs.
    chooser_signals_.disconnect_all();
    chooser_.reset();
}

void FileChooser::cancel() {
    chooser_signals_.disconnect_all();
    if (chooser_) {
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
        chooser_.reset();
    }
    if (request_) {
        webkit_file_chooser_request_cancel(request_.get());
        request_.reset();
    }
}

}  // namespace ventarol::shell::gtk
