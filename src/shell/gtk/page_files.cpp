/*
 * Finds the https origin of the page on show and hands files to that page through a script. The
 * origin from site_page_origin travels with the files to give_files_to_page, because the script
 * runs asynchronously and the view may have moved to another page by then. File contents go as
 * base64 inside one JSON string, so that a single text argument carries names, types, times and
 * bytes.
 */
#include "shell/gtk/page_files.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "base/url.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/page_files_data.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kFilesWorld[] = "ventarol-files";
constexpr std::string_view kDrop = "drop";
constexpr std::string_view kPaste = "paste";

// File bytes can hold nulls and invalid UTF-8, which a JSON string cannot carry as they are. GLib
// allocates the text; GCharPtr owns it until the copy is returned.
std::string base64(const std::string& bytes) {
    const GCharPtr text{
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size())};
    return text.get();
}

std::string files_json(const std::vector<PageFile>& files) {
    auto list = nlohmann::json::array();
    for (const auto& file : files) {
        list.push_back({{"name", file.name},
                        {"type", file.type},
                        {"modified", file.modified_ms},
                        {"data", base64(file.bytes)}});
    }
    // A name that is not UTF-8 is written with replacement characters rather than refused.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> site_page_origin(WebKitWebView* view, const TopFrameRule& rule) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr) {
        return std::nullopt;
    }
    const auto url = base::Url::parse(uri);
    // The scheme is tested apart from the rule because the rule also knows a local scheme, whose
    // pages get no files here.
    if (!url || url->scheme() != "https" || !url->host() ||
        !rule.allows(url->scheme(), *url->host())) {
        return std::nullopt;
    }
    std::string origin = "https://" + std::string{*url->host()};
    if (url->port()) {
        origin += ":" + std::to_string(*url->port());
    }
    return origin;
}

void give_files_to_page(WebKitWebView* view, const std::string& origin, FileGift gift, double x,
                        double y, const std::vector<PageFile>& files) {
    // The view carries its length, which is passed on to WebKit, so the script data needs no
    // terminating null.
    const std::string_view script{reinterpret_cast<const char*>(page_files_script.data()),
                                  page_files_script.size()};
    // The view's pixels are the page's CSS pixels times the zoom.
    const double zoom = webkit_web_view_get_zoom_level(view);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "kind",
                          g_variant_new_string((gift == FileGift::drop ? kDrop : kPaste).data()));
    g_variant_builder_add(&arguments, "{sv}", "origin", g_variant_new_string(origin.c_str()));
    // At a zoom of 1.5, x = 300 in the view becomes 200 in the page. A zoom that is not positive
    // leaves the point unscaled and avoids a division by zero.
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(zoom > 0 ? x / zoom : x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(zoom > 0 ? y / zoom : y));
    g_variant_builder_add(&arguments, "{sv}", "files",
                          g_variant_new_string(files_json(files).c_str()));
    // No callback is given, so neither the script's result nor its failure comes back to the
    // caller.
    webkit_web_view_call_async_javascript_function(
        view, script.data(), static_cast<gssize>(script.size()), g_variant_builder_end(&arguments),
        kFilesWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace ventarol::shell::gtk
