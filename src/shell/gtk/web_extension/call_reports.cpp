#include "shell/gtk/web_extension/call_reports.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/call_reports.hpp"
#include "shell/gtk/web_extension/call_reports_data.hpp"

namespace ventarol::shell::gtk::web_extension {

namespace {

// The engine's PDF viewer: its print() is the one the window's own print key asks for.
constexpr std::string_view kViewerScheme = "webkit-pdfjs-viewer:";
// The world where the calling document's origin is read, out of the page's reach.
constexpr char kOriginWorld[] = "ventarol-call-origin";
constexpr char kOriginWorldKey[] = "ventarol-call-origin-world";
constexpr char kOpaqueOrigin[] = "null";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectUnref>;

// What one frame's wrappers report from: its page and the frame itself, held weakly (a wrapper
// may outlive either), and the world its document's origin is read in.
struct Caller {
    GWeakRef page;
    GWeakRef frame;
    Owned<WebKitScriptWorld> origin_world;

    Caller(WebKitWebPage* of_page, WebKitFrame* of_frame, WebKitScriptWorld* world)
        : origin_world(WEBKIT_SCRIPT_WORLD(g_object_ref(world))) {
        g_weak_ref_init(&page, of_page);
        g_weak_ref_init(&frame, of_frame);
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    ~Caller() {
        g_weak_ref_clear(&page);
        g_weak_ref_clear(&frame);
    }
};

// The origin of the document `frame` shows, as it serialises it itself; read in a world of our
// own, where no page script can have changed what `self.origin` answers.
std::string origin_of(WebKitFrame* frame, WebKitScriptWorld* world) {
    const Owned<JSCContext> context{webkit_frame_get_js_context_for_script_world(frame, world)};
    const Owned<JSCValue> origin{jsc_context_evaluate(context.get(), "self.origin", -1)};
    if (!origin || !jsc_value_is_string(origin.get())) {
        return kOpaqueOrigin;
    }
    const std::unique_ptr<char, decltype(&g_free)> text{jsc_value_to_string(origin.get()), g_free};
    return text ? text.get() : kOpaqueOrigin;
}

// The wrappers' `report(kind, begins)`. A frame gone from its page (a detached one's window still
// called) counts as a frame of another origin.
void report(const char* kind, gboolean begins, gpointer data) {
    auto& caller = *static_cast<Caller*>(data);
    const Owned<WebKitWebPage> page{WEBKIT_WEB_PAGE(g_weak_ref_get(&caller.page))};
    if (!page || kind == nullptr) {
        return;
    }
    GVariant* parameters = nullptr;
    if (begins != FALSE) {
        const Owned<WebKitFrame> frame{static_cast<WebKitFrame*>(g_weak_ref_get(&caller.frame))};
        const bool main_frame = frame && webkit_frame_is_main_frame(frame.get()) != FALSE;
        const std::string origin =
            frame ? origin_of(frame.get(), caller.origin_world.get()) : kOpaqueOrigin;
        parameters = begun_variant(kind, main_frame, origin.c_str());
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
    const Owned<JSCValue> install{jsc_context_evaluate(
        context.get(), reinterpret_cast<const char*>(call_reports_script.data()),
        static_cast<gssize>(call_reports_script.size()))};
    if (!install || !jsc_value_is_function(install.get())) {
        return;
    }
    auto caller =
        std::make_unique<Caller>(page, frame, static_cast<WebKitScriptWorld*>(origin_world));
    const Owned<JSCValue> reporter{jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(report), caller.release(),
        [](gpointer held) { std::unique_ptr<Caller>{static_cast<Caller*>(held)}; }, G_TYPE_NONE, 2,
        G_TYPE_STRING, G_TYPE_BOOLEAN)};
    const Owned<JSCValue> ignored{
        jsc_value_function_call(install.get(), JSC_TYPE_VALUE, reporter.get(), G_TYPE_NONE)};
    jsc_context_clear_exception(context.get());
}

}  // namespace

void report_calls(WebKitWebExtension* extension) {
    WebKitScriptWorld* origin_world = webkit_script_world_new_with_name(kOriginWorld);
    g_object_set_data_full(G_OBJECT(extension), kOriginWorldKey, origin_world, g_object_unref);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), origin_world);
}

}  // namespace ventarol::shell::gtk::web_extension
