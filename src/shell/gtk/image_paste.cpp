/*
 * Turns a paste key press into a chain of two clipboard requests, first for the offered types and
 * then for the contents of the chosen one, which ends in give_files_to_page. One heap-allocated
 * Request travels the chain as GTK's user data: each step takes ownership back and releases it
 * only to the next callback, so a chain that stops early frees it. The clipboard may answer late,
 * so the Request holds the page weakly and the answer is dropped once the ImagePaste has gone.
 */
#include "shell/gtk/image_paste.hpp"

#include <gdk/gdkkeysyms.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/page_files.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr std::string_view kPng = "image/png";
constexpr std::string_view kImagePrefix = "image/";
constexpr std::string_view kFileStem = "image.";
// A clipboard image bigger than this is not the page's.
constexpr std::size_t kPasteLimit = std::size_t{64} << 20;

constexpr char kPasteWorld[] = "ventarol-paste";
// In every frame, in a world of the program's own, ahead of the page's listeners.
constexpr char kEmptyPasteScript[] = R"js(addEventListener("paste", (event) => {
  if (event.isTrusted && event.clipboardData !== null && event.clipboardData.types.length === 0) {
    event.stopImmediatePropagation();
  }
}, true);)js";

bool is_paste_key(const GdkEventKey* event) {
    // The mask drops Caps Lock and Num Lock, so the comparisons below can be exact: Ctrl+V counts
    // with Num Lock on, Ctrl+Shift+V does not.
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    return ((event->keyval == GDK_KEY_v || event->keyval == GDK_KEY_V) &&
            modifiers == GDK_CONTROL_MASK) ||
           (event->keyval == GDK_KEY_Insert && modifiers == GDK_SHIFT_MASK);
}

// One paste under way: the page it is for, and the origin its page had at the key press.
struct Request {
    std::weak_ptr<ImagePaste::Page> page;
    std::string origin;
    std::string type;
};
using RequestPtr = std::unique_ptr<Request>;

// The clipboard's image type to take: PNG when offered, else the first image type.
std::optional<std::string> image_type(const GdkAtom* targets, int count) {
    std::optional<std::string> first;
    for (int i = 0; i < count; ++i) {
        const GCharPtr name{gdk_atom_name(targets[i])};
        const std::string_view type = name ? name.get() : "";
        if (type == kPng) {
            return std::string{type};
        }
        // A bare "image/" is passed over, as it would leave file_name no subtype. With image/bmp
        // offered before image/png, `first` holds image/bmp until the PNG is met and returned
        // instead.
        if (!first && type.starts_with(kImagePrefix) && type.size() > kImagePrefix.size()) {
            first = std::string{type};
        }
    }
    return first;
}

// "image/png" → "image.png", "image/svg+xml" → "image.svg", "image/x-bmp" → "image.bmp".
std::string file_name(std::string_view type) {
    // `type` must begin with "image/", which image_type ensures.
    auto subtype = type.substr(kImagePrefix.size());
    if (subtype.starts_with("x-")) {
        subtype.remove_prefix(2);
    }
    return std::string{kFileStem} + std::string{subtype.substr(0, subtype.find('+'))};
}

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer held) {
    const RequestPtr request{static_cast<Request*>(held)};
    const auto page = request->page.lock();
    int length = 0;
    const guchar* bytes =
        data != nullptr ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
    // The sign is tested before the cast: GTK reports a failed retrieval as a negative length,
    // which would become a huge size. Exactly 64 MiB still passes.
    if (!page || bytes == nullptr || length <= 0 ||
        static_cast<std::size_t>(length) > kPasteLimit) {
        return;
    }
    // The bytes are copied because the selection data is GTK's and ends with this callback. The
    // clock gives microseconds, the file's time is in milliseconds.
    const std::vector<PageFile> files{PageFile{
        .name = file_name(request->type),
        .type = request->type,
        .modified_ms = g_get_real_time() / 1000,
        .bytes =
            std::string{reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)},
    }};
    // The origin is the one from the key press, since the view may have moved to another page
    // while the clipboard was answering.
    give_files_to_page(page->view, request->origin, FileGift::paste, 0, 0, files);
}

void on_targets(GtkClipboard* clipboard, GdkAtom* targets, int count, gpointer held) {
    RequestPtr request{static_cast<Request*>(held)};
    const auto type = targets != nullptr ? image_type(targets, count) : std::nullopt;
    if (!type || request->page.expired()) {
        return;
    }
    // Set before the release: on_contents builds the file's name and type from it.
    request->type = *type;
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(type->c_str(), FALSE), on_contents,
                                   request.release());
}

}  // namespace

ImagePaste::ImagePaste(WebKitWebView* view, WebKitUserContentManager* manager, TopFrameRule rule)
    : page_(std::make_shared<Page>(Page{view, std::move(rule)})) {
    // Events dispatched by scripts are not trusted, so the script lets them through even when they
    // are empty.
    const UserScriptPtr script{webkit_user_script_new_for_world(
        kEmptyPasteScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kPasteWorld, nullptr, nullptr)};
    webkit_user_content_manager_add_script(manager, script.get());
    signals_.connect(view, "key-press-event", G_CALLBACK(on_key), this);
}

// The key goes on to the page either way, and to the engine's paste.
gboolean ImagePaste::on_key(GtkWidget* widget, GdkEventKey* event, gpointer self) {
    const auto& paste = *static_cast<ImagePaste*>(self);
    if (!is_paste_key(event)) {
        return FALSE;
    }
    // Read now, before the clipboard is asked; without an origin no request is made.
    auto origin = site_page_origin(paste.page_->view, paste.page_->rule);
    if (!origin) {
        return FALSE;
    }
    auto request = std::make_unique<Request>(Request{paste.page_, std::move(*origin), {}});
    gtk_clipboard_request_targets(gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD),
                                  on_targets, request.release());
    return FALSE;
}

}  // namespace ventarol::shell::gtk
