#include "shell/gtk/web_context.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "shell/download_rules.hpp"
#include "shell/gtk/engine_sandbox.hpp"
#include "shell/gtk/local_scheme.hpp"
#include "shell/gtk/navigation_guard.hpp"
#include "shell/gtk/stopped_scheme.hpp"

namespace ventarol::shell::gtk {

namespace {

constexpr char kCookieFile[] = "cookies.sqlite";
constexpr char kDownloadDirVariable[] = "XDG_DOWNLOAD_DIR";

// The desktop's download folder as the rule of download_rules judges it: the environment's
// setting first, then the user-dirs entry as GLib reads it.
std::filesystem::path user_download_folder() {
    const char* from_user_dirs = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return download_folder(
        platform::environment_variable(kDownloadDirVariable),
        from_user_dirs != nullptr ? std::optional<std::string>{from_user_dirs} : std::nullopt,
        g_get_home_dir());
}

// Web data lives in per-user folders named after the application identifier, which, with the
// download folder, are the only places the web processes may write to when they run in the
// engine's sandbox. Both are made the user's alone before the engine is given them: the engine
// makes what is missing with the process's umask, and its files (the cookie store among them)
// would then be open to others. Cookies are kept there too, as the site's local storage is, so
// a sign-in outlives the program; the store keeps only cookies with an expiry, so a session
// cookie ends with the program, as in a browser.
std::filesystem::path data_folder_of(const std::string& identifier) {
    const GCharPtr data_dir{g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr)};
    return data_dir.get();
}

GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier,
                                              const std::filesystem::path& data_folder,
                                              const WebExtensionFolder& extension,
                                              const TopFrameRule& rule, bool sandboxed,
                                              const std::filesystem::path& download_folder) {
    const GCharPtr data_dir{g_strdup(data_folder.c_str())};
    const GCharPtr cache_dir{g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr)};
    // A folder that cannot be made leaves the engine without it, as it would be anyway; the
    // engine reports what it cannot store.
    (void)platform::make_private_folder(data_dir.get());
    (void)platform::make_private_folder(cache_dir.get());
    const GObjectPtr<WebKitWebsiteDataManager> data_manager{WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(),
                     "base-cache-directory", cache_dir.get(), nullptr))};
    const GCharPtr cookie_file{g_build_filename(data_dir.get(), kCookieFile, nullptr)};
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager.get()), cookie_file.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    GObjectPtr<WebKitWebContext> context{
        webkit_web_context_new_with_website_data_manager(data_manager.get())};
    webkit_web_context_set_web_extensions_directory(context.get(), extension.path().c_str());
    // The extension stops the top frame's requests the rule refuses on its own.
    webkit_web_context_set_web_extensions_initialization_user_data(context.get(),
                                                                   rule_variant(rule));
    if (sandboxed) {
        // The download folder is the user's own, with the mode their folders usually have.
        std::error_code ignored;
        std::filesystem::create_directories(download_folder, ignored);
        confine_web_processes(context.get(),
                              {data_dir.get(), cache_dir.get(), download_folder.string()});
    }
    return context;
}

}  // namespace

WebContext::WebContext(const std::string& identifier, const settings::PackagedContent& content,
                       const WebExtensionFolder& extension, TopFrameRule rule, bool sandboxed)
    : rule_(std::move(rule)),
      data_folder_(data_folder_of(identifier)),
      download_folder_(user_download_folder()),
      context_(make_web_context(identifier, data_folder_, extension, rule_, sandboxed,
                                download_folder_)) {
    register_local_scheme(context_.get(), content);
    register_stopped_scheme(context_.get());
    signals_.connect(context_.get(), "download-started", G_CALLBACK(on_download_started), this);
}

WebContext::DownloadRoute WebContext::route_downloads(WebKitWebView* view,
                                                      DownloadStarted started) {
    (*routes_)[view] = std::move(started);
    return DownloadRoute{routes_, view};
}

void WebContext::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    const auto& routes = *static_cast<WebContext*>(self)->routes_;
    const auto route = routes.find(webkit_download_get_web_view(download));
    if (route == routes.end()) {
        webkit_download_cancel(download);
        return;
    }
    route->second(download);
}

WebContext::DownloadRoute& WebContext::DownloadRoute::operator=(DownloadRoute&& other) noexcept {
    if (this != &other) {
        release();
        routes_ = std::move(other.routes_);
        view_ = other.view_;
    }
    return *this;
}

WebContext::DownloadRoute::~DownloadRoute() {
    release();
}

void WebContext::DownloadRoute::release() {
    if (auto routes = routes_.lock()) {
        routes->erase(view_);
    }
    routes_.reset();
}

}  // namespace ventarol::shell::gtk
