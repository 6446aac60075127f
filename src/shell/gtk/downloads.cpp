/*
 * Takes a window's downloads from WebKit's first signal to a finished file, with a row showing
 * each one's state. `started` picks the window that adopts a download, and `judge` there either
 * cancels it and counts it on a refusal line or passes it to `keep`, which makes the record and
 * connects the signals. `on_decide` claims a ".part" file, `on_finished` moves it to a free name,
 * and `show_end` turns the row into the outcome; `save_copy` does this in one go for bytes already
 * in memory. Records stay in `active_` until closed, and `owner` names the window holding them,
 * which `hand_over` changes.
 */
#include "shell/gtk/downloads.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.hpp"
#include "platform/open_outside.hpp"
#include "shell/download_rules.hpp"
#include "shell/gtk/accessible_names.hpp"
#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kPartSuffix[] = ".part";
// These pieces are joined as they stand, so their spaces count: "Baixando " goes before the name,
// " baixado" after it.
constexpr char kDownloading[] = "Baixando ";
constexpr char kDownloaded[] = " baixado";
constexpr char kFailedPrefix[] = "Falha ao baixar ";
constexpr char kSomeFile[] = "o arquivo";
constexpr char kOpen[] = "Abrir";
constexpr char kShowInFolder[] = "Mostrar na pasta";
constexpr char kClose[] = "Fechar";
// A folder that already holds this many files of one name is in no state to take another.
constexpr unsigned kNameTries = 10000;

// `name`, then "name (1)", "name (2)", ... in `folder`.
std::filesystem::path numbered_path(const std::filesystem::path& folder, const std::string& name,
                                    unsigned number) {
    // Number 0 is the plain name, so numbering starts only when that one is taken.
    return folder / (number == 0 ? name : numbered_name(name, number));
}

// Creates an empty file at the first free "NAME.part" in `folder`.
platform::OsResult<std::filesystem::path> claim_temporary(const std::filesystem::path& folder,
                                                          const std::string& name) {
    // The suffix is added before numbering, so the number is worked into "NAME.part" as a whole.
    const std::string part = name + kPartSuffix;
    return platform::claim_free_name(
        [&](unsigned number) { return numbered_path(folder, part, number); },
        [](const std::filesystem::path& path) -> platform::OsResult<void> {
            // The file is really created, not just looked for, so the name stays taken until the
            // engine writes to it.
            auto file = platform::create_new_file(path, platform::NewFile::document);
            if (!file) {
                return std::unexpected(file.error());
            }
            return (*file)->close();
        },
        kNameTries);
}

// Moves the complete file to the first free name; never replaces a file.
platform::OsResult<std::filesystem::path> move_to_free_name(const std::filesystem::path& temporary,
                                                            const std::filesystem::path& folder,
                                                            const std::string& name) {
    // The final name is chosen only now, when the file is complete: of two downloads of "a.pdf"
    // running together, the first to finish gets that name and the second the next numbered one.
    return platform::claim_free_name(
        [&](unsigned number) { return numbered_path(folder, name, number); },
        [&](const std::filesystem::path& path) {
            return platform::rename_without_replacing(temporary, path);
        },
        kNameTries);
}

// Writes `bytes` to a fresh "NAME.part" in `folder`, then moves it to NAME's first free name;
// nothing is left behind when either step fails.
platform::OsResult<std::filesystem::path> write_copy(const std::filesystem::path& folder,
                                                     const std::string& name,
                                                     std::span<const std::uint8_t> bytes) {
    // The error can be ignored: if the folder is still missing, creating the file below fails and
    // reports it.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string part = name + kPartSuffix;
    // Unlike `claim_temporary`, the bytes are written inside the claiming step, so a claimed name
    // already holds the complete content.
    auto temporary = platform::claim_free_name(
        [&](unsigned number) { return numbered_path(folder, part, number); },
        [&](const std::filesystem::path& path) -> platform::OsResult<void> {
            auto file = platform::create_new_file(path, platform::NewFile::document);
            if (!file) {
                return std::unexpected(file.error());
            }
            const auto wrote = (*file)->write_all(bytes);
            // Closed even after a failed write, before the file is removed; a failed close counts
            // as a failed save, since data may be lost there.
            const auto closed = (*file)->close();
            if (!wrote || !closed) {
                (void)platform::remove_file(path);
                // When both steps failed, the write error is the one reported, as it came first.
                return std::unexpected(!wrote ? wrote.error() : closed.error());
            }
            return {};
        },
        kNameTries);
    if (!temporary) {
        return temporary;
    }
    // On failure `saved` carries the error of the move, which is returned after the part file is
    // removed.
    auto saved = move_to_free_name(*temporary, folder, name);
    if (!saved) {
        (void)platform::remove_file(*temporary);
    }
    return saved;
}

constexpr std::string_view kRefusedPrefix = "Download recusado: ";
constexpr std::string_view kAskedBy = ", pedido por ";
constexpr std::string_view kRefusedCountPrefix = "Downloads recusados nesta página: ";
constexpr std::string_view kLastRefused = "; o último: ";

// One refusal names its file and who asked; more of one page are counted, naming the last.
std::string refused_text(const std::string& name, const std::string& host, unsigned count) {
    // For "a.zip" and host "h", a count of 1 gives "Download recusado: a.zip, pedido por h." and 3
    // gives "Downloads recusados nesta página: 3; o último: a.zip, pedido por h."
    std::string text = count > 1 ? std::string{kRefusedCountPrefix} + std::to_string(count) +
                                       std::string{kLastRefused} + name
                                 : std::string{kRefusedPrefix} + name;
    // With no known host the "pedido por" part is left out and the sentence just ends.
    if (!host.empty()) {
        text += kAskedBy;
        text += host;
    }
    return text + ".";
}

void clear_children(GtkWidget* container) {
    // GTK returns a fresh list, so destroying the children while walking it does not disturb the
    // loop.
    const GListPtr children{gtk_container_get_children(GTK_CONTAINER(container))};
    for (GList* child = children.get(); child != nullptr; child = child->next) {
        gtk_widget_destroy(GTK_WIDGET(child->data));
    }
}

}  // namespace

// Record behind one row: a WebKit download, a copy saved by `save_copy`, or the refusal line. The
// last two have no `download` and are `ended` from the start, which keeps the destructor from
// cancelling a null one.
struct WindowDownloads::Active {
    // The window whose `active_` holds this record; `close_row` erases it from there, so the two
    // must agree.
    WindowDownloads* owner = nullptr;
    GObjectPtr<WebKitDownload> download;
    // Fixed in `on_decide`, so the final move stays in the part file's folder even if another
    // window takes the download over.
    std::filesystem::path folder;
    std::string name;
    // Has a value only while a part file is on disk that this record must move or remove.
    std::optional<std::filesystem::path> temporary;
    // Set only after a successful save; the row's buttons open it or its folder.
    std::filesystem::path saved;
    // Plain pointers, as the widgets belong to their GTK containers; `show_end` destroys the row's
    // children and makes a new label.
    GtkWidget* row = nullptr;
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;
    bool failed = false;
    bool ended = false;
    bool refused = false;
    std::string forced_name;  // the name the window gives it, if any
    std::string asked_by;     // for a refused one: the host that asked, if known
    unsigned refusals = 0;    // for a refused one: how many this line counts
    // The download's signals and the row's buttons'; after `download`, so they go first.
    SignalConnections signals;

    static gboolean on_decide(WebKitDownload* download, const char* suggested, gpointer self);
    static void on_progress(WebKitDownload* download, GParamSpec*, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);

    void show_end();
    void close_row();
};

// The route's callback captures `this`, so the object must stay at its address while the route
// stands.
WindowDownloads::WindowDownloads(WebContext& context, WebKitWebView* view, WindowLayout& chrome,
                                 Acceptance accepts, Adopter adopter)
    : chrome_(chrome),
      folder_(context.download_folder()),
      accepts_(std::move(accepts)),
      adopter_(std::move(adopter)),
      route_(
          context.route_downloads(view, [this](WebKitDownload* download) { started(download); })) {}

WindowDownloads::~WindowDownloads() {
    for (const auto& active : active_) {
        // Disconnected before the cancel, which makes WebKit emit "failed" and "finished": those
        // handlers would otherwise work on records being torn down.
        active->signals.disconnect_all();
        if (!active->ended) {
            webkit_download_cancel(active->download.get());
            if (active->temporary) {
                (void)platform::remove_file(*active->temporary);
            }
        }
    }
}

bool WindowDownloads::running() const {
    // Saved copies and the refusal line never count, being `ended` from the start.
    return std::ranges::any_of(active_, [](const auto& active) { return !active->ended; });
}

void WindowDownloads::hand_over(WindowDownloads& to) {
    for (const auto& active : active_) {
        // Changed along with the list, because handlers reach the window's folder, layout and list
        // through `owner`.
        active->owner = &to;
        chrome_.move_download_row(active->row, to.chrome_);
    }
    // Splicing moves the list's nodes, not the records, so the pointers given to signal handlers
    // stay valid. This window's list is empty afterwards, and its destructor cancels nothing.
    to.active_.splice(to.active_.end(), active_);
    refusals_ = nullptr;  // the line, if any, is the other window's now, no longer counting
}

void WindowDownloads::started(WebKitDownload* download) {
    // Each expected response is used up by one download: with `expected_` at 1, the first to start
    // is judged as a top-frame response and the next is not.
    const bool top_frame_response = expected_ > 0;
    if (top_frame_response) {
        --expected_;
    }
    // The count is taken from this window even when another adopts the download; the adopter
    // judges with its own `accepts_` but is given this flag.
    WindowDownloads* adopter = adopter_ ? adopter_() : nullptr;
    (adopter != nullptr ? *adopter : *this).judge(download, top_frame_response);
}

void WindowDownloads::judge(WebKitDownload* download, bool top_frame_response) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    auto verdict = accepts_(uri != nullptr ? uri : "", top_frame_response);
    if (!verdict.keep) {
        // None of our handlers are connected yet, so the cancel brings no "failed" row; the
        // refusal line is the only trace.
        webkit_download_cancel(download);
        refused(uri != nullptr ? uri : "");
        return;
    }
    keep(download, std::move(verdict.name));
}

void WindowDownloads::keep(WebKitDownload* download, std::string name) {
    // The record is allocated on its own, so `&active` stays valid for the handlers while the list
    // grows or is spliced.
    auto& active = *active_.emplace_back(std::make_unique<Active>());
    active.owner = this;
    active.download = g_ref(download);
    // Stands in until `on_decide` knows the name: a download that fails before then reads "Falha
    // ao baixar o arquivo."
    active.name = kSomeFile;
    active.forced_name = std::move(name);
    active.row = chrome_.add_download_row();
    active.label = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(active.label), PANGO_ELLIPSIZE_MIDDLE);
    active.progress = gtk_progress_bar_new();
    gtk_widget_set_valign(active.progress, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(active.row), active.label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(active.row), active.progress, TRUE, TRUE, 0);
    gtk_widget_show_all(active.row);

    // Connected once the row, label and bar exist, since the handlers use them.
    active.signals.connect(download, "decide-destination", G_CALLBACK(Active::on_decide), &active);
    active.signals.connect(download, "notify::estimated-progress", G_CALLBACK(Active::on_progress),
                           &active);
    active.signals.connect(download, "failed", G_CALLBACK(Active::on_failed), &active);
    active.signals.connect(download, "finished", G_CALLBACK(Active::on_finished), &active);
}

// A refused download says so: one line a document, with the last file's name and the host that
// asked.
void WindowDownloads::refused(std::string_view uri) {
    // One record serves further refusals while `refusals_` points at it; closing the line or
    // handing it over clears the pointer, and the next refusal starts a new line at 1.
    if (refusals_ == nullptr) {
        refusals_ = active_.emplace_back(std::make_unique<Active>()).get();
        refusals_->owner = this;
        refusals_->ended = true;
        refusals_->refused = true;
        refusals_->row = chrome_.add_download_row();
    }
    Active& active = *refusals_;
    ++active.refusals;
    // No response names the file here, so the name is worked out from the address alone.
    active.name = document_name("", uri);
    active.asked_by = asking_host(uri);
    // The first refusal builds the label and close button through `show_end`; later ones find that
    // label and only change its text.
    if (active.refusals == 1) {
        active.show_end();
    } else {
        gtk_label_set_text(GTK_LABEL(active.label),
                           refused_text(active.name, active.asked_by, active.refusals).c_str());
    }
}

void WindowDownloads::save_copy(const std::string& name,
                                std::optional<std::span<const std::uint8_t>> bytes) {
    auto& active = *active_.emplace_back(std::make_unique<Active>());
    active.owner = this;
    active.ended = true;
    active.name = name;
    active.row = chrome_.add_download_row();
    // Absent bytes count as a failed save, and the 0 only selects that branch, as the error is not
    // read. An empty span is different: it saves an empty file.
    if (auto saved = bytes ? write_copy(folder_, name, *bytes) : std::unexpected(0)) {
        active.saved = std::move(*saved);
    } else {
        active.failed = true;
    }
    active.show_end();
}

gboolean WindowDownloads::Active::on_decide(WebKitDownload* download, const char* suggested,
                                            gpointer self) {
    auto& active = *static_cast<Active*>(self);
    active.folder = active.owner->folder_;
    // A name given by the window is used as it is; otherwise the suggested one goes through
    // `download_file_name`, with null taken as empty.
    active.name = !active.forced_name.empty()
                      ? active.forced_name
                      : download_file_name(suggested != nullptr ? suggested : "");
    const std::string text = kDownloading + active.name;
    gtk_label_set_text(GTK_LABEL(active.label), text.c_str());
    set_accessible_name(active.row, text);
    // Made when missing with the mode the user's folders usually have.
    std::error_code ignored;
    std::filesystem::create_directories(active.folder, ignored);
    auto temporary = claim_temporary(active.folder, active.name);
    if (!temporary) {
        // Marked before the cancel, so that `on_finished` shows the failure line. TRUE tells
        // WebKit that the decision was handled here.
        active.failed = true;
        webkit_download_cancel(download);
        return TRUE;
    }
    active.temporary = std::move(*temporary);
    const GCharPtr uri{g_filename_to_uri(active.temporary->c_str(), nullptr, nullptr)};
    // The placeholder just made is ours to replace.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void WindowDownloads::Active::on_progress(WebKitDownload* download, GParamSpec*, gpointer self) {
    auto* bar = GTK_PROGRESS_BAR(static_cast<Active*>(self)->progress);
    WebKitURIResponse* response = webkit_download_get_response(download);
    // Before a response has come, the estimated share is shown, as it is for a known size.
    if (response != nullptr && webkit_uri_response_get_content_length(response) == 0) {
        gtk_progress_bar_pulse(bar);  // the size is not known: it moves, without a share
    } else {
        gtk_progress_bar_set_fraction(bar, webkit_download_get_estimated_progress(download));
    }
}

void WindowDownloads::Active::on_failed(WebKitDownload*, GError*, gpointer self) {
    // Only marks the record: "finished" still follows, and its handler removes the part file and
    // updates the row.
    static_cast<Active*>(self)->failed = true;
}

// Emitted last, after `failed` too.
void WindowDownloads::Active::on_finished(WebKitDownload*, gpointer self) {
    auto& active = *static_cast<Active*>(self);
    active.ended = true;
    // A download that failed before claiming a part file skips both this step and the removal
    // below, and goes straight to its failure line.
    if (!active.failed && active.temporary) {
        if (auto saved = move_to_free_name(*active.temporary, active.folder, active.name)) {
            active.saved = std::move(*saved);
            // The part file now has its final name, so the path is cleared to skip the removal
            // below.
            active.temporary.reset();
        } else {
            active.failed = true;
        }
    }
    // Still set only when the download or the move failed, so what is removed is an incomplete or
    // unplaced file.
    if (active.temporary) {
        (void)platform::remove_file(*active.temporary);
        active.temporary.reset();
    }
    active.show_end();
}

void WindowDownloads::Active::show_end() {
    clear_children(row);
    // `refused` is tested first. The success text takes the name from `saved`, which may carry a
    // number that `name` lacks.
    const auto text = refused  ? refused_text(name, asked_by, refusals)
                      : failed ? kFailedPrefix + name + "."
                               : saved.filename().string() + kDownloaded;
    label = gtk_label_new(text.c_str());
    set_accessible_name(row, text);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    // Only a saved file has a path to open, so other outcomes get just the close button.
    if (!failed && !refused) {
        GtkWidget* open = gtk_button_new_with_label(kOpen);
        GtkWidget* show = gtk_button_new_with_label(kShowInFolder);
        // The path is read at the click, through the record; the leading plus turns the lambda
        // into the plain function pointer that `G_CALLBACK` needs.
        signals.connect(open, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                            platform::open_outside(static_cast<Active*>(self)->saved.string());
                        }),
                        this);
        signals.connect(
            show, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                platform::open_outside(static_cast<Active*>(self)->saved.parent_path().string());
            }),
            this);
        gtk_box_pack_start(GTK_BOX(row), open, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), show, FALSE, FALSE, 0);
    }
    GtkWidget* close = icon_button("window-close-symbolic", kClose);
    signals.connect(close, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                        static_cast<Active*>(self)->close_row();
                    }),
                    this);
    gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);
    gtk_widget_show_all(row);
}

// Drops the row and this record, whose connections go with it. Called from the row's own
// button: GTK holds the button while its signal runs, and nothing of this record is used after
// it.
void WindowDownloads::Active::close_row() {
    // Otherwise the next refusal would write to a destroyed record.
    if (owner->refusals_ == this) {
        owner->refusals_ = nullptr;
    }
    // The row goes first, since `row` and `owner` are read from this record; the erase after it
    // destroys `this` and has to stay last.
    owner->chrome_.remove_download_row(row);
    std::erase_if(owner->active_, [this](const auto& entry) { return entry.get() == this; });
}

}  // namespace ventarol::shell::gtk
