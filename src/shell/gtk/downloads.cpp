#include "shell/gtk/downloads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/environment.hpp"
#include "platform/open_outside.hpp"
#include "shell/download_rules.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kPartSuffix[] = ".part";
constexpr char kDownloading[] = "Baixando ";
constexpr char kDownloaded[] = " baixado";
constexpr char kFailedPrefix[] = "Falha ao baixar ";
constexpr char kSomeFile[] = "o arquivo";
constexpr char kOpen[] = "Abrir";
constexpr char kShowInFolder[] = "Mostrar na pasta";
constexpr char kClose[] = "Fechar";
constexpr unsigned kMaxRenames = 1000;

std::filesystem::path user_download_folder() {
    auto configured = platform::environment_variable("XDG_DOWNLOAD_DIR");
    if (!configured || configured->empty()) {
        if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
            configured = special;
        }
    }
    return download_folder(configured, g_get_home_dir());
}

bool path_taken(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

// Creates an empty file at the first free "NAME.part" in `folder`; nullopt when none can be
// made.
std::optional<std::filesystem::path> claim_temporary(const std::filesystem::path& folder,
                                                     const std::string& name) {
    for (unsigned attempt = 0; attempt < kMaxRenames; ++attempt) {
        const auto path = free_path(folder, name + kPartSuffix, path_taken);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Moves the complete file to the first free name; never replaces a file.
std::optional<std::filesystem::path> move_to_free_name(const std::filesystem::path& temporary,
                                                       const std::filesystem::path& folder,
                                                       const std::string& name) {
    for (unsigned attempt = 0; attempt < kMaxRenames; ++attempt) {
        const auto path = free_path(folder, name, path_taken);
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
            0) {
            return path;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void clear_children(GtkWidget* container) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* child = children; child != nullptr; child = child->next) {
        gtk_widget_destroy(GTK_WIDGET(child->data));
    }
    g_list_free(children);
}

}  // namespace

struct WindowDownloads::Active {
    WindowDownloads* owner = nullptr;
    GObjectPtr<WebKitDownload> download;
    std::filesystem::path folder;
    std::string name;
    std::optional<std::filesystem::path> temporary;
    std::filesystem::path saved;
    GtkWidget* row = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;
    bool failed = false;
    bool ended = false;

    static gboolean on_decide(WebKitDownload* download, const char* suggested, gpointer self);
    static void on_progress(WebKitDownload* download, GParamSpec*, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);

    void show_end();
    void close_row();
};

WindowDownloads::WindowDownloads(WebKitWebContext* context, WebKitWebView* view,
                                 WindowLayout& chrome, Acceptance accepts)
    : context_(context), view_(view), chrome_(chrome), accepts_(std::move(accepts)) {
    g_signal_connect(context_, "download-started", G_CALLBACK(on_started), this);
}

WindowDownloads::~WindowDownloads() {
    g_signal_handlers_disconnect_by_data(context_, this);
    for (const auto& active : active_) {
        g_signal_handlers_disconnect_by_data(active->download.get(), active.get());
        if (!active->ended) {
            webkit_download_cancel(active->download.get());
            if (active->temporary) {
                std::error_code ignored;
                std::filesystem::remove(*active->temporary, ignored);
            }
        }
    }
}

bool WindowDownloads::running() const {
    return std::ranges::any_of(active_, [](const auto& active) { return !active->ended; });
}

void WindowDownloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto& downloads = *static_cast<WindowDownloads*>(self);
    if (webkit_download_get_web_view(download) != downloads.view_) {
        return;  // another window's, or not a page's
    }
    const bool top_frame_response = downloads.expected_ > 0;
    if (top_frame_response) {
        --downloads.expected_;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!downloads.accepts_(uri != nullptr ? uri : "", top_frame_response)) {
        webkit_download_cancel(download);
        return;
    }
    downloads.start(download);
}

void WindowDownloads::start(WebKitDownload* download) {
    auto& active = *active_.emplace_back(std::make_unique<Active>());
    active.owner = this;
    active.download.reset(WEBKIT_DOWNLOAD(g_object_ref(download)));
    active.name = kSomeFile;
    active.row = chrome_.add_download_row();
    active.label = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(active.label), PANGO_ELLIPSIZE_MIDDLE);
    active.progress = gtk_progress_bar_new();
    gtk_widget_set_valign(active.progress, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(active.row), active.label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(active.row), active.progress, TRUE, TRUE, 0);
    gtk_widget_show_all(active.row);

    g_signal_connect(download, "decide-destination", G_CALLBACK(Active::on_decide), &active);
    g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(Active::on_progress),
                     &active);
    g_signal_connect(download, "failed", G_CALLBACK(Active::on_failed), &active);
    g_signal_connect(download, "finished", G_CALLBACK(Active::on_finished), &active);
}

gboolean WindowDownloads::Active::on_decide(WebKitDownload* download, const char* suggested,
                                            gpointer self) {
    auto& active = *static_cast<Active*>(self);
    active.folder = user_download_folder();
    active.name = download_file_name(suggested != nullptr ? suggested : "");
    gtk_label_set_text(GTK_LABEL(active.label), (kDownloading + active.name).c_str());
    g_mkdir_with_parents(active.folder.c_str(), 0755);
    active.temporary = claim_temporary(active.folder, active.name);
    if (!active.temporary) {
        active.failed = true;
        webkit_download_cancel(download);
        return TRUE;
    }
    const GCharPtr uri{g_filename_to_uri(active.temporary->c_str(), nullptr, nullptr)};
    // The placeholder just made is ours to replace.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void WindowDownloads::Active::on_progress(WebKitDownload* download, GParamSpec*, gpointer self) {
    auto* bar = GTK_PROGRESS_BAR(static_cast<Active*>(self)->progress);
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response != nullptr && webkit_uri_response_get_content_length(response) == 0) {
        gtk_progress_bar_pulse(bar);  // the size is not known: it moves, without a share
    } else {
        gtk_progress_bar_set_fraction(bar, webkit_download_get_estimated_progress(download));
    }
}

void WindowDownloads::Active::on_failed(WebKitDownload*, GError*, gpointer self) {
    static_cast<Active*>(self)->failed = true;
}

// Emitted last, after `failed` too.
void WindowDownloads::Active::on_finished(WebKitDownload*, gpointer self) {
    auto& active = *static_cast<Active*>(self);
    active.ended = true;
    if (!active.failed && active.temporary) {
        if (auto saved = move_to_free_name(*active.temporary, active.folder, active.name)) {
            active.saved = std::move(*saved);
            active.temporary.reset();
        } else {
            active.failed = true;
        }
    }
    if (active.temporary) {
        std::error_code ignored;
        std::filesystem::remove(*active.temporary, ignored);
        active.temporary.reset();
    }
    active.show_end();
}

void WindowDownloads::Active::show_end() {
    clear_children(row);
    const auto text = failed ? kFailedPrefix + name + "." : saved.filename().string() + kDownloaded;
    label = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    if (!failed) {
        GtkWidget* open = gtk_button_new_with_label(kOpen);
        GtkWidget* show = gtk_button_new_with_label(kShowInFolder);
        g_signal_connect_swapped(
            open, "clicked", G_CALLBACK(+[](gpointer self) {
                platform::open_outside(static_cast<Active*>(self)->saved.string());
            }),
            this);
        g_signal_connect_swapped(
            show, "clicked", G_CALLBACK(+[](gpointer self) {
                platform::open_outside(static_cast<Active*>(self)->saved.parent_path().string());
            }),
            this);
        gtk_box_pack_start(GTK_BOX(row), open, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), show, FALSE, FALSE, 0);
    }
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
    gtk_widget_set_tooltip_text(close, kClose);
    gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
    g_signal_connect_swapped(
        close, "clicked",
        G_CALLBACK(+[](gpointer self) { static_cast<Active*>(self)->close_row(); }), this);
    gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);
    gtk_widget_show_all(row);
}

// Drops the row and this record. Called from the row's own button: GTK holds the button
// while its signal runs, and nothing of this record is used after it.
void WindowDownloads::Active::close_row() {
    owner->chrome_.remove_download_row(row);
    g_signal_handlers_disconnect_by_data(download.get(), this);
    std::erase_if(owner->active_, [this](const auto& entry) { return entry.get() == this; });
}

}  // namespace ventarol::shell::gtk
