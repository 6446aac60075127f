#include "shell/gtk/web_extension/call_reports.hpp"

#include <memory>
#include <string_view>

#include "shell/gtk/call_reports.hpp"
#include "shell/gtk/web_extension/call_reports_data.hpp"
#include "shell/gtk/web_extension/frame_reporter.hpp"

namespace ventarol::shell::gtk::web_extension {

namespace {

// The engine's PDF viewer: its print() is the one the window's own print key asks for.
constexpr std::string_view kViewerScheme = "webkit-pdfjs-viewer:";
// The world where the calling document's origin is read, out of the page's reach.
constexpr char kOriginWorld[] = "ventarol-call-origin";
constexpr char kOriginWorldKey[] = "ventarol-call-origin-world";
constexpr char kOpaqueOrigin[] = "null";
constexpr GType kReportParameters[] = {G_TYPE_STRING, G_TYPE_BOOLEAN};

// The wrappers' `report(kind, begins)`. A frame gone from its page (a detached one's window still
// called) counts as a frame of another origin.
void report(const char* kind, gboolean begins, gpointer data) {
    const auto& reporter = *static_cast<const FrameReporter*>(data);
    const Owned<WebKitWebPage> page = reporter.page();
    if (!page || kind == nullptr) {
        return;
    }
    GVariant* parameters = nullptr;
    if (begins != FALSE) {
        const auto frame = reporter.frame();
        parameters = begun_variant(kind, frame && frame->main_frame,
                                   frame ? frame->origin.c_str() : kOpaqueOrigin);
    } else {
        parameters = g_variant_new_string(kind);
    }
    webkit_web_page_send_message_to_view(
        page.get(), webkit_user_message_new(begins != FALSE ? kCallBegun : kCallEnded, parameters),
        nullptr, nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer origin_world) {
    const char* address = webkit_frame_get_uri(frame);
    if (address != nullptr && std::string_view{address}.starts_with(kViewerScheme)) {
        return;
    }
    const Owned<JSCContext> context{webkit_frame_get_js_context_for_script_world(frame, world)};
    install_reporter(
        context.get(), call_reports_script,
        std::make_unique<FrameReporter>(page, frame, static_cast<WebKitScriptWorld*>(origin_world)),
        G_CALLBACK(report), kReportParameters);
}

}  // namespace

void report_calls(WebKitWebExtension* extension) {
    WebKitScriptWorld* origin_world = webkit_script_world_new_with_name(kOriginWorld);
    g_object_set_data_full(G_OBJECT(extension), kOriginWorldKey, origin_world, g_object_unref);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), origin_world);
}

}  // namespace ventarol::shell::gtk::web_extension
