/*
 * Makes the native function a frame's script reports through, and works out at each call which
 * frame that is. install_reporter evaluates a script to a setup function and passes it a function
 * that wraps the callback and a FrameReporter; when called, the callback can ask that reporter for
 * the page and frame, which are looked up afresh.
 */
#include "shell/gtk/web_extension/frame_reporter.hpp"

#include <string_view>
#include <vector>

namespace ventarol::shell::gtk::web_extension {

namespace {

constexpr std::string_view kOrigin = "self.origin";
constexpr char kOpaqueOrigin[] = "null";

}  // namespace

FrameReporter::FrameReporter(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* own_world)
    : world_(WEBKIT_SCRIPT_WORLD(g_object_ref(own_world))) {
    // GLib tracks a weak reference by its address, so the object must stay where it was built.
    g_weak_ref_init(&page_, page);
    g_weak_ref_init(&frame_, frame);
}

FrameReporter::~FrameReporter() {
    g_weak_ref_clear(&page_);
    g_weak_ref_clear(&frame_);
}

Owned<WebKitWebPage> FrameReporter::page() const {
    // g_weak_ref_get returns a strong reference, so the page cannot vanish while the caller holds
    // the result.
    return Owned<WebKitWebPage>{
        static_cast<WebKitWebPage*>(g_weak_ref_get(const_cast<GWeakRef*>(&page_)))};
}

std::optional<FrameReporter::Frame> FrameReporter::frame() const {
    const Owned<WebKitFrame> frame{
        static_cast<WebKitFrame*>(g_weak_ref_get(const_cast<GWeakRef*>(&frame_)))};
    if (!frame) {
        return std::nullopt;
    }
    // Starts as opaque: if the origin cannot be read as a string, "null" is what gets reported.
    Frame named{.main_frame = webkit_frame_is_main_frame(frame.get()) != FALSE,
                .origin = kOpaqueOrigin};
    const Owned<JSCContext> context{
        webkit_frame_get_js_context_for_script_world(frame.get(), world_.get())};
    const Owned<JSCValue> origin{
        jsc_context_evaluate(context.get(), kOrigin.data(), static_cast<gssize>(kOrigin.size()))};
    if (origin && jsc_value_is_string(origin.get())) {
        const std::unique_ptr<char, decltype(&g_free)> text{jsc_value_to_string(origin.get()),
                                                            g_free};
        if (text) {
            named.origin = text.get();
        }
    }
    return named;
}

bool install_reporter(JSCContext* context, std::span<const std::uint8_t> script,
                      std::unique_ptr<FrameReporter> reporter, GCallback callback,
                      std::span<const GType> types) {
    const Owned<JSCValue> setup{jsc_context_evaluate(
        context, reinterpret_cast<const char*>(script.data()), static_cast<gssize>(script.size()))};
    // On this return the reporter is still held by its unique_ptr and is freed here.
    if (!setup || !jsc_value_is_function(setup.get())) {
        return false;
    }
    std::vector<GType> parameters(types.begin(), types.end());
    // From release() on, the function's destroy notify deletes the reporter.
    const Owned<JSCValue> report{jsc_value_new_functionv(
        context, nullptr, callback, reporter.release(),
        [](gpointer held) { std::unique_ptr<FrameReporter>{static_cast<FrameReporter*>(held)}; },
        G_TYPE_NONE, static_cast<guint>(parameters.size()), parameters.data())};
    const Owned<JSCValue> ignored{
        jsc_value_function_call(setup.get(), JSC_TYPE_VALUE, report.get(), G_TYPE_NONE)};
    // An exception thrown by the setup call is dropped here, and the result is still true.
    jsc_context_clear_exception(context);
    return true;
}

}  // namespace ventarol::shell::gtk::web_extension
