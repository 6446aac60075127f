/*
 * Registers a URI scheme on the web context whose handler ends each request with a cancelled error
 * instead of content.
 */
#include "shell/gtk/stopped_scheme.hpp"

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/navigation_guard.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kStoppedText[] = "navigation stopped";

void refuse(WebKitURISchemeRequest* request, gpointer) {
    const GErrorPtr error{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, kStoppedText)};
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

// No user data or destroy function is needed, as refuse() keeps no state.
void register_stopped_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kStoppedScheme, refuse, nullptr, nullptr);
}

}  // namespace ventarol::shell::gtk
