// The program's web process extension, loaded by WebKit into each of its web processes: it stops
// the top frame's requests for web addresses of hosts other than the site host, which it is
// given as it starts (see navigation_guard.hpp).

#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/navigation_guard.hpp"

namespace {

using ventarol::shell::gtk::kStoppedAddress;
using ventarol::shell::gtk::kStoppedUri;

constexpr char kSiteHostKey[] = "ventarol-site-host";
constexpr char kGuardKey[] = "ventarol-top-documents";

// What the extension keeps for one page: the site host, and the addresses the page's top
// document was last requested from, so that each hop of a redirect is known as the top
// document's whatever the engine has made of the frame's address by then.
struct PageGuard {
    static constexpr std::size_t kKept = 16;
    const std::string* site_host;
    std::deque<std::string> top_documents;

    bool was_top_document(std::string_view address) const {
        return std::ranges::find(top_documents, address) != top_documents.end();
    }
    void top_document(std::string address) {
        if (top_documents.size() == kKept) {
            top_documents.pop_front();
        }
        top_documents.push_back(std::move(address));
    }
};
constexpr char kFetchDestination[] = "Sec-Fetch-Dest";

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// Whether the top frame may not load `address`: a web address of another host than the site's.
bool refused(std::string_view address, const std::string& site_host) {
    const std::unique_ptr<GUri, GUriUnref> uri{
        g_uri_parse(std::string{address}.c_str(), G_URI_FLAGS_NONE, nullptr)};
    if (!uri) {
        return false;
    }
    const std::string_view scheme = g_uri_get_scheme(uri.get());
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const char* host = g_uri_get_host(uri.get());
    return host == nullptr || site_host != host;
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
                         WebKitURIResponse* redirected, gpointer data) {
    auto& guard = *static_cast<PageGuard*>(data);
    const char* address = webkit_uri_request_get_uri(request);
    if (address == nullptr) {
        return FALSE;
    }
    const char* from = redirected != nullptr ? webkit_uri_response_get_uri(redirected) : nullptr;
    const bool top = (from != nullptr && guard.was_top_document(from)) ||
                     is_top_document(page, request, redirected);
    if (!top) {
        return FALSE;
    }
    guard.top_document(address);
    if (!refused(address, *guard.site_host)) {
        return FALSE;
    }
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kStoppedAddress, g_variant_new_string(address)), nullptr,
        nullptr, nullptr);
    webkit_uri_request_set_uri(request, kStoppedUri);  // nothing leaves for it
    return FALSE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer site_host) {
    auto guard = std::make_unique<PageGuard>();
    guard->site_host = static_cast<const std::string*>(site_host);
    PageGuard* kept = guard.get();
    g_object_set_data_full(G_OBJECT(page), kGuardKey, guard.release(), [](gpointer data) {
        std::unique_ptr<PageGuard>{static_cast<PageGuard*>(data)};
    });
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), kept);
}

}  // namespace

// The site host arrives as the initialisation data; it lives as long as the extension, which
// lives as long as the web process.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
    const bool given =
        data != nullptr && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING);
    // Without a site host every web address of the top frame is stopped: nothing leaves unjudged.
    auto site_host = std::make_unique<std::string>(
        given ? g_variant_get_string(const_cast<GVariant*>(data), nullptr) : "");
    std::string* kept = site_host.get();
    g_object_set_data_full(
        G_OBJECT(extension), kSiteHostKey, site_host.release(),
        [](gpointer host) { std::unique_ptr<std::string>{static_cast<std::string*>(host)}; });
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), kept);
}
