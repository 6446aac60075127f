/*
 * Answers WebKit's requests for the local scheme from content held in memory. Registration ties
 * the scheme to one content object and a callback; each request then looks up its path there and
 * ends either with an error or with a 200 response carrying the bytes and their MIME type.
 */
#include "shell/gtk/local_scheme.hpp"

#include <string>

#include "shell/gtk/gobject.hpp"
#include "shell/local_content.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr int kOk = 200;
// Passed to GLib through data(), so it must stay a whole, null-terminated literal.
constexpr std::string_view kNotFoundText = "no packaged content at this address";

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& content = *static_cast<const settings::PackagedContent*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A null path becomes an empty one, since a string cannot be built from null; the content then
    // decides whether it names anything.
    auto asset = content.serve(path != nullptr ? path : "");
    if (!asset) {
        const GErrorPtr error{
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, kNotFoundText.data())};
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // g_bytes_new copies the data: WebKit may read the stream after this function has returned and
    // the asset is gone. The stream and the response hold their own references, so the local
    // owners may let go.
    const GBytesPtr body{g_bytes_new(asset->bytes.data(), asset->bytes.size())};
    const auto size = static_cast<gint64>(asset->bytes.size());
    const GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(body.get())};
    const GObjectPtr<WebKitURISchemeResponse> response{
        webkit_uri_scheme_response_new(stream.get(), size)};
    webkit_uri_scheme_response_set_status(response.get(), kOk, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), asset->mime_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const settings::PackagedContent& content) {
    const std::string scheme{kLocalScheme};
    // The const_cast only fits the gpointer parameter; serve reads the content as const again. No
    // destroy callback is given, so the context never frees it.
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), serve, const_cast<settings::PackagedContent*>(&content), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace ventarol::shell::gtk
