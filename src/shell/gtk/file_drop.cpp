#include "shell/gtk/file_drop.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "shell/gtk/dropped_files.hpp"
#include "shell/gtk/page_files.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kUriList = "text/uri-list";
// What browsers add to a drag that starts in a web page (a link, an image, anything a page's
// script filled): such a drag names the addresses a page chose, so its file: addresses are not
// files the user picked.
constexpr std::array<std::string_view, 4> kWebPageDragTypes = {
    "text/x-moz-url", "_NETSCAPE_URL", "chromium/x-renderer-taint", "text/html"};

bool from_web_page(GdkDragContext* context) {
    for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
        const GCharPtr name{gdk_atom_name(GDK_POINTER_TO_ATOM(item->data))};
        if (name && std::ranges::find(kWebPageDragTypes, std::string_view{name.get()}) !=
                        kWebPageDragTypes.end()) {
            return true;
        }
    }
    return false;
}
// Followed by the bound in MB and kTooLargeEnd.
constexpr std::string_view kTooLargeText = "Arquivos grandes demais para arrastar (mais de ";
constexpr std::string_view kTooLargeEnd =
    " MB juntos) ficaram de fora. Use o botão de envio da página para eles.";

}  // namespace

FileDrops::FileDrops(WebKitWebView* view, WindowLayout& layout, TopFrameRule rule)
    : view_(view), layout_(layout), rule_(std::move(rule)) {
    // Before the engine's own handlers: the data is only looked at, the drop may be taken.
    signals_.connect(view_, "drag-data-received", G_CALLBACK(on_data_received), this);
    signals_.connect(view_, "drag-drop", G_CALLBACK(on_drop), this);
}

void FileDrops::on_data_received(GtkWidget*, GdkDragContext* context, int, int,
                                 GtkSelectionData* data, guint, guint, gpointer self) {
    auto& drops = *static_cast<FileDrops*>(self);
    const GCharPtr target{gdk_atom_name(gtk_selection_data_get_target(data))};
    if (!target || target.get() != kUriList || gtk_drag_get_source_widget(context) != nullptr) {
        return;
    }
    drops.drag_ = g_ref(context);
    drops.uris_.clear();
    const GPtr<gchar*, g_strfreev> uris{gtk_selection_data_get_uris(data)};
    for (gchar** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri) {
        drops.uris_.emplace_back(*uri);
    }
}

gboolean FileDrops::on_drop(GtkWidget*, GdkDragContext* context, int x, int y, guint time,
                            gpointer self) {
    return static_cast<FileDrops*>(self)->drop(context, x, y, time) ? TRUE : FALSE;
}

// Taken only for a drag from another program that names local files and does not come from a
// web page, onto the site's page; anything else stays the engine's.
bool FileDrops::drop(GdkDragContext* context, int x, int y, guint time) {
    const auto uris = std::exchange(uris_, {});
    const auto drag = std::exchange(drag_, nullptr);
    if (drag.get() != context || gtk_drag_get_source_widget(context) != nullptr ||
        from_web_page(context) || std::ranges::none_of(uris, is_local_file_uri)) {
        return false;
    }
    const auto origin = site_page_origin(view_, rule_);
    if (!origin) {
        return false;
    }
    auto dropped = read_dropped_files(uris);
    gtk_drag_finish(context, dropped.files.empty() ? FALSE : TRUE, FALSE, time);
    if (dropped.too_large) {
        layout_.notice(std::string{kTooLargeText} + std::to_string(kDropLimit >> 20) +
                       std::string{kTooLargeEnd});
    }
    if (!dropped.files.empty()) {
        give_files_to_page(view_, *origin, FileGift::drop, x, y, dropped.files);
    }
    return true;
}

}  // namespace ventarol::shell::gtk
