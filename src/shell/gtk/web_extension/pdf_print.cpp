#include "shell/gtk/web_extension/pdf_print.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "shell/gtk/pdf_print.hpp"
#include "shell/gtk/web_extension/pdf_viewer_print.hpp"

namespace ventarol::shell::gtk::web_extension {

namespace {

// The address of the engine's PDF viewer, the frame it puts inside a PDF's top document.
constexpr std::string_view kViewerAddress = "webkit-pdfjs-viewer://pdfjs/web/viewer.html";
constexpr char kViewerKey[] = "ventarol-pdf-viewer";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using JscValuePtr = std::unique_ptr<JSCValue, GObjectUnref>;

// What a page knows of its PDF viewer: the viewer's print function, once its frame is there, and
// whether the window asked for a print before it was.
struct Viewer {
    JscValuePtr print;
    bool asked = false;

    void run() {
        asked = false;
        const JscValuePtr ignored{jsc_value_function_call(print.get(), G_TYPE_NONE)};
    }
};

Viewer& viewer_of(WebKitWebPage* page) {
    auto* viewer = static_cast<Viewer*>(g_object_get_data(G_OBJECT(page), kViewerKey));
    if (viewer == nullptr) {
        viewer = std::make_unique<Viewer>().release();  // the page's from here on
        g_object_set_data_full(G_OBJECT(page), kViewerKey, viewer, [](gpointer data) {
            std::unique_ptr<Viewer>{static_cast<Viewer*>(data)};
        });
    }
    return *viewer;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    auto& viewer = viewer_of(page);
    if (webkit_frame_is_main_frame(frame)) {
        // Another top document: what was asked of the last one's viewer is not this one's.
        viewer = Viewer{};
        return;
    }
    const char* address = webkit_frame_get_uri(frame);
    if (address == nullptr || !std::string_view{address}.starts_with(kViewerAddress)) {
        return;
    }
    const std::unique_ptr<JSCContext, GObjectUnref> context{
        webkit_frame_get_js_context_for_script_world(frame, world)};
    JscValuePtr print{jsc_context_evaluate(
        context.get(), reinterpret_cast<const char*>(pdf_viewer_print_script.data()),
        static_cast<gssize>(pdf_viewer_print_script.size()))};
    if (!print || !jsc_value_is_function(print.get())) {
        return;
    }
    viewer.print = std::move(print);
    if (viewer.asked) {
        viewer.run();
    }
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view{webkit_user_message_get_name(message)} != kPrintPdf) {
        return FALSE;
    }
    auto& viewer = viewer_of(page);
    viewer.asked = true;
    if (viewer.print) {
        viewer.run();
    }
    return TRUE;
}

}  // namespace

void watch_pdf_viewers() {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}

void print_pdf_on_request(WebKitWebPage* page) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace ventarol::shell::gtk::web_extension
