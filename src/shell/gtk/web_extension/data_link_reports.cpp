/*
 * Gives two scripts in each frame, one in a world of the program's own and one in the page's
 * world, a native function to call with a link's address and name. report_data_links makes the own
 * world once and connects the signal; each time a frame's window object is cleared, both scripts
 * are installed, and their calls end in report_link, which sends a user message to the view.
 */
#include "shell/gtk/web_extension/data_link_reports.hpp"

#include <memory>
#include <string_view>

#include "shell/gtk/download_report.hpp"
#include "shell/gtk/web_extension/data_link_activation.hpp"
#include "shell/gtk/web_extension/data_link_clicks.hpp"
#include "shell/gtk/web_extension/frame_reporter.hpp"

namespace ventarol::shell::gtk::web_extension {

namespace {

constexpr std::string_view kWorldKey = "ventarol-data-link-world";
constexpr std::string_view kWorldName = "ventarol-data-links";

// Must match report_link's leading parameters in order; the trailing data pointer is not listed.
constexpr GType kReportParameters[] = {G_TYPE_STRING, G_TYPE_STRING};

// Called by data_link_clicks.js and data_link_activation.js with the link's address and its
// `download` attribute; the frame is the one the function was made for, its origin read here.
void report_link(const char* address, const char* name, gpointer data) {
    const auto& reporter = *static_cast<const FrameReporter*>(data);
    const Owned<WebKitWebPage> page = reporter.page();
    const auto frame = reporter.frame();
    // With the page or frame gone there is nothing to send through or no origin to name, so the
    // link goes unreported.
    if (!page || !frame || address == nullptr) {
        return;
    }
    webkit_web_page_send_message_to_view(
        page.get(),
        webkit_user_message_new(kDataLinkActivated.data(),
                                data_link_variant(frame->origin, frame->main_frame, address,
                                                  name != nullptr ? name : "")),
        nullptr, nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* page_world, WebKitWebPage* page,
                              WebKitFrame* frame, gpointer world) {
    auto* own_world = static_cast<WebKitScriptWorld*>(world);
    const Owned<JSCContext> own{webkit_frame_get_js_context_for_script_world(frame, own_world)};
    install_reporter(own.get(), data_link_clicks_script,
                     std::make_unique<FrameReporter>(page, frame, own_world),
                     G_CALLBACK(report_link), kReportParameters);
    const Owned<JSCContext> page_context{
        webkit_frame_get_js_context_for_script_world(frame, page_world)};
    // Each installation owns its reporter, hence a second one. It too reads the origin in
    // own_world, though its script runs in the page's world.
    install_reporter(page_context.get(), data_link_activation_script,
                     std::make_unique<FrameReporter>(page, frame, own_world),
                     G_CALLBACK(report_link), kReportParameters);
}

}  // namespace

void report_data_links(WebKitWebExtension* extension) {
    WebKitScriptWorld* world = webkit_script_world_new_with_name(kWorldName.data());
    // The extension takes over the creating reference, keeping the world alive for the handler,
    // which gets a bare pointer.
    g_object_set_data_full(G_OBJECT(extension), kWorldKey.data(), world, g_object_unref);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), world);
}

}  // namespace ventarol::shell::gtk::web_extension
