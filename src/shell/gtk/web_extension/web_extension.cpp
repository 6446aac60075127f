// The program's web process extension, loaded by WebKit into each of its web processes: it stops
// the top frame's requests for web addresses the window's top-frame rule refuses; the rule
// arrives as it starts (see navigation_guard.hpp). It reports to the window which frame makes
// each page call that can make the engine ask the window something (call_reports.hpp), and which
// frame activated a link to a data: file (data_link_reports.hpp). And it has the engine's PDF
// viewer print when the window asks (pdf_print.hpp).

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string_view>

#include "shell/gtk/navigation_guard.hpp"
#include "shell/gtk/web_extension/call_reports.hpp"
#include "shell/gtk/web_extension/data_link_reports.hpp"
#include "shell/gtk/web_extension/pdf_print.hpp"

namespace {

using ventarol::shell::TopFrameRule;
using ventarol::shell::gtk::kStoppedAddress;
using ventarol::shell::gtk::kStoppedUri;
using ventarol::shell::gtk::TopFrameGuard;

constexpr char kRuleKey[] = "ventarol-top-frame-rule";
constexpr char kGuardKey[] = "ventarol-top-documents";
constexpr char kFetchDestination[] = "Sec-Fetch-Dest";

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
                         WebKitURIResponse* redirected, gpointer data) {
    auto& guard = *static_cast<TopFrameGuard*>(data);
    const char* address = webkit_uri_request_get_uri(request);
    if (address == nullptr) {
        return FALSE;
    }
    const char* from = redirected != nullptr ? webkit_uri_response_get_uri(redirected) : nullptr;
    if (!guard.stops(address,
                     from != nullptr ? std::optional<std::string_view>{from} : std::nullopt,
                     is_top_document(page, request, redirected))) {
        return FALSE;
    }
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kStoppedAddress, g_variant_new_string(address)), nullptr,
        nullptr, nullptr);
    webkit_uri_request_set_uri(request, kStoppedUri);  // nothing leaves for it
    return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer rule) {
    auto guard = std::make_unique<TopFrameGuard>(*static_cast<const TopFrameRule*>(rule));
    TopFrameGuard* kept = guard.get();
    g_object_set_data_full(G_OBJECT(page), kGuardKey, guard.release(), [](gpointer data) {
        std::unique_ptr<TopFrameGuard>{static_cast<TopFrameGuard*>(data)};
    });
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), kept);
    ventarol::shell::gtk::web_extension::print_pdf_on_request(page);
}

}  // namespace

// The rule arrives as the initialisation data; it lives as long as the extension, which lives
// as long as the web process.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
    // Without a readable rule every web address of the top frame is stopped: nothing leaves
    // unjudged.
    auto rule = std::make_unique<TopFrameRule>(
        ventarol::shell::gtk::rule_from_variant(const_cast<GVariant*>(data))
            .value_or(TopFrameRule{}));
    TopFrameRule* kept = rule.get();
    g_object_set_data_full(G_OBJECT(extension), kRuleKey, rule.release(), [](gpointer held) {
        std::unique_ptr<TopFrameRule>{static_cast<TopFrameRule*>(held)};
    });
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), kept);
    ventarol::shell::gtk::web_extension::watch_pdf_viewers();
    ventarol::shell::gtk::web_extension::report_calls(extension);
    ventarol::shell::gtk::web_extension::report_data_links(extension);
}
