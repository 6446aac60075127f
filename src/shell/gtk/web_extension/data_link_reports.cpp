#include "shell/gtk/web_extension/data_link_reports.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell/gtk/download_report.hpp"
#include "shell/gtk/web_extension/data_link_activation.hpp"
#include "shell/gtk/web_extension/data_link_clicks.hpp"

namespace ventarol::shell::gtk::web_extension {

namespace {

constexpr std::string_view kWorldKey = "ventarol-data-link-world";
constexpr std::string_view kWorldName = "ventarol-data-links";

// The origin of the frame's document as the engine serialises it ("null" for an opaque one),
// read in the program's world, where the page cannot change what it says.
constexpr std::string_view kOrigin = "self.origin";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using JscValuePtr = std::unique_ptr<JSCValue, GObjectUnref>;
using JscContextPtr = std::unique_ptr<JSCContext, GObjectUnref>;

// What a frame's report function knows: its page and frame, held weakly (a report after either
// has gone says nothing), and the program's world.
struct Reporter {
    GWeakRef page;
    GWeakRef frame;
    WebKitScriptWorld* world;

    Reporter(WebKitWebPage* of_page, WebKitFrame* of_frame, WebKitScriptWorld* in_world)
        : world(in_world) {
        g_weak_ref_init(&page, of_page);
        g_weak_ref_init(&frame, of_frame);
    }
    ~Reporter() {
        g_weak_ref_clear(&page);
        g_weak_ref_clear(&frame);
    }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
};

// Called by data_link_clicks.js and data_link_activation.js with the link's address and its
// `download` attribute; the frame is the one the function was made for, its origin read here.
void report_link(const char* address, const char* name, gpointer data) {
    auto& reporter = *static_cast<Reporter*>(data);
    const std::unique_ptr<WebKitWebPage, GObjectUnref> page{
        static_cast<WebKitWebPage*>(g_weak_ref_get(&reporter.page))};
    const std::unique_ptr<WebKitFrame, GObjectUnref> frame{
        static_cast<WebKitFrame*>(g_weak_ref_get(&reporter.frame))};
    if (!page || !frame || address == nullptr) {
        return;
    }
    const JscContextPtr context{
        webkit_frame_get_js_context_for_script_world(frame.get(), reporter.world)};
    const JscValuePtr origin{
        jsc_context_evaluate(context.get(), kOrigin.data(), static_cast<gssize>(kOrigin.size()))};
    if (!origin || !jsc_value_is_string(origin.get())) {
        return;
    }
    char* origin_text = jsc_value_to_string(origin.get());
    const std::string serialised = origin_text;
    g_free(origin_text);
    webkit_web_page_send_message_to_view(
        page.get(),
        webkit_user_message_new(
            kDataLinkActivated.data(),
            data_link_variant(serialised, webkit_frame_is_main_frame(frame.get()) != FALSE, address,
                              name != nullptr ? name : "")),
        nullptr, nullptr, nullptr);
}

// Runs `script`, a function of the report function, in `context`, handing it one made for this
// frame.
void install(JSCContext* context, std::span<const std::uint8_t> script, WebKitWebPage* page,
             WebKitFrame* frame, WebKitScriptWorld* world) {
    const JscValuePtr setup{jsc_context_evaluate(
        context, reinterpret_cast<const char*>(script.data()), static_cast<gssize>(script.size()))};
    if (!setup || !jsc_value_is_function(setup.get())) {
        return;
    }
    // The function's from here on, until the engine collects it.
    auto* reporter = std::make_unique<Reporter>(page, frame, world).release();
    const JscValuePtr report{jsc_value_new_function(
        context, nullptr, G_CALLBACK(report_link), reporter,
        [](gpointer data) { std::unique_ptr<Reporter>{static_cast<Reporter*>(data)}; }, G_TYPE_NONE,
        2, G_TYPE_STRING, G_TYPE_STRING)};
    const JscValuePtr ignored{
        jsc_value_function_call(setup.get(), JSC_TYPE_VALUE, report.get(), G_TYPE_NONE)};
}

void on_window_object_cleared(WebKitScriptWorld* page_world, WebKitWebPage* page,
                              WebKitFrame* frame, gpointer world) {
    auto* own_world = static_cast<WebKitScriptWorld*>(world);
    const JscContextPtr own{webkit_frame_get_js_context_for_script_world(frame, own_world)};
    install(own.get(), data_link_clicks_script, page, frame, own_world);
    const JscContextPtr page_context{
        webkit_frame_get_js_context_for_script_world(frame, page_world)};
    install(page_context.get(), data_link_activation_script, page, frame, own_world);
}

}  // namespace

void report_data_links(WebKitWebExtension* extension) {
    WebKitScriptWorld* world = webkit_script_world_new_with_name(kWorldName.data());
    g_object_set_data_full(G_OBJECT(extension), kWorldKey.data(), world, g_object_unref);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), world);
}

}  // namespace ventarol::shell::gtk::web_extension
