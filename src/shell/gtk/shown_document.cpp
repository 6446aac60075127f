/*
 * Hands the bytes of a view's main resource to a callback, once per call: at once with nullopt
 * when the view has no main resource, otherwise when WebKit's asynchronous read ends. A
 * heap-allocated Reading carries the view, the resource and the callback across that wait.
 */
#include "shell/gtk/shown_document.hpp"

#include <memory>
#include <utility>

#include "shell/gtk/gobject.hpp"

namespace ventarol::shell::gtk {

namespace {

struct Reading {
    GObjectPtr<WebKitWebView> view;
    // The top document's resource when the reading began: its data is the document's only while
    // it is still the view's main resource.
    GObjectPtr<WebKitWebResource> resource;
    ShownDocumentReader done;
};

using GBytePtr = GPtr<guchar, g_free>;

void on_data(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Reading> reading{static_cast<Reading*>(data)};
    gsize length = 0;
    GError* error = nullptr;
    const GBytePtr bytes{
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error)};
    const GErrorPtr owned_error{error};
    const bool still_shown =
        webkit_web_view_get_main_resource(reading->view.get()) == reading->resource.get();
    if (bytes == nullptr || !still_shown) {
        reading->done(std::nullopt);
        return;
    }
    // The span points into bytes, which is freed when this function returns, so done must copy
    // whatever it keeps.
    reading->done(std::span<const std::uint8_t>{bytes.get(), length});
}

}  // namespace

void read_shown_document(WebKitWebView* view, ShownDocumentReader done) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    if (resource == nullptr) {
        done(std::nullopt);
        return;
    }
    auto reading = std::make_unique<Reading>(
        Reading{.view = g_ref(view), .resource = g_ref(resource), .done = std::move(done)});
    // Ownership of the Reading passes to on_data, whose unique_ptr frees it on both paths.
    webkit_web_resource_get_data(resource, nullptr, on_data, reading.release());
}

}  // namespace ventarol::shell::gtk
