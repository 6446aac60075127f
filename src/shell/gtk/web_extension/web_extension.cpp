// The program's web process extension, loaded by WebKit into each of its web processes: it stops
// the top frame's requests for addresses the window refused (see navigation_guard.hpp).

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <string_view>

#include "shell/gtk/navigation_guard.hpp"

namespace {

using ventarol::shell::gtk::kRefusedAddress;
using ventarol::shell::gtk::kStoppedAddress;
using ventarol::shell::gtk::kStoppedUri;
using ventarol::shell::gtk::PendingAddresses;

constexpr char kGuardKey[] = "ventarol-navigation-guard";
constexpr char kFetchDestination[] = "Sec-Fetch-Dest";

PendingAddresses& refused_of(WebKitWebPage* page) {
    return *static_cast<PendingAddresses*>(g_object_get_data(G_OBJECT(page), kGuardKey));
}

// Whether a request is the top frame's own document. The engine marks the destination of
// requests to secure origins; without the mark, the top frame's document is the one whose
// address (before a redirect: the address being redirected) is the top frame's current one,
// which the engine moves to a navigation's address as its load starts.
bool is_top_document(WebKitWebPage* page, WebKitURIRequest* request,
                     WebKitURIResponse* redirected) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* destination =
        headers != nullptr ? soup_message_headers_get_one(headers, kFetchDestination) : nullptr;
    if (destination != nullptr) {
        return std::string_view{destination} == "document";
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const char* top = webkit_frame_get_uri(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const char* address = redirected != nullptr ? webkit_uri_response_get_uri(redirected)
                                                : webkit_uri_request_get_uri(request);
    return top != nullptr && address != nullptr && std::string_view{top} == address;
}

gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected, gpointer) {
    const char* address = webkit_uri_request_get_uri(request);
    if (address == nullptr || !refused_of(page).take(address) ||
        !is_top_document(page, request, redirected)) {
        return FALSE;
    }
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kStoppedAddress, g_variant_new_string(address)), nullptr,
        nullptr, nullptr);
    webkit_uri_request_set_uri(request, kStoppedUri);  // nothing leaves for it
    return FALSE;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view{webkit_user_message_get_name(message)} != kRefusedAddress) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        refused_of(page).add(g_variant_get_string(parameters, nullptr));
    }
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_object_set_data_full(
        G_OBJECT(page), kGuardKey, std::make_unique<PendingAddresses>().release(),
        [](gpointer data) {
            std::unique_ptr<PendingAddresses>{static_cast<PendingAddresses*>(data)};
        });
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
