// libcurl loaded at run time: the table is filled from the shared library the first time a
// request needs it, not bound when the program starts (bench/startup shows the difference).

#include <dlfcn.h>

#include <string>

#include "http/curl_api.hpp"

namespace ventarol::http {

namespace detail {

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

// The loader's text for its last failure.
std::string loader_error() {
    const char* text = ::dlerror();
    return std::string(kCurlLibraryError) + ": " + (text != nullptr ? text : "unknown error");
}

// Sets `function` to the library's `name`; false, leaving the loader's text, when it has none.
template <typename Function>
bool bind(void* library, const char* name, Function*& function) {
    ::dlerror();
    void* found = ::dlsym(library, name);
    function = reinterpret_cast<Function*>(found);
    return found != nullptr;
}

}  // namespace

base::Result<CurlApi> system_curl_api() {
    return load_curl_api(kLibrary);
}

}  // namespace detail

// A library that loads but fails later is not unloaded: a half-done set-up may have left
// anything behind.
base::Result<CurlApi> load_curl_api(const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return base::fail(detail::loader_error());
    }
    CurlApi api{};
    const bool bound = detail::bind(handle, "curl_version_info", api.version_info) &&
                       detail::bind(handle, "curl_global_init", api.global_init) &&
                       detail::bind(handle, "curl_easy_init", api.easy_init) &&
                       detail::bind(handle, "curl_easy_cleanup", api.easy_cleanup) &&
                       detail::bind(handle, "curl_easy_reset", api.easy_reset) &&
                       detail::bind(handle, "curl_easy_setopt", api.easy_setopt) &&
                       detail::bind(handle, "curl_easy_getinfo", api.easy_getinfo) &&
                       detail::bind(handle, "curl_multi_init", api.multi_init) &&
                       detail::bind(handle, "curl_multi_cleanup", api.multi_cleanup) &&
                       detail::bind(handle, "curl_multi_add_handle", api.multi_add_handle) &&
                       detail::bind(handle, "curl_multi_remove_handle", api.multi_remove_handle) &&
                       detail::bind(handle, "curl_multi_perform", api.multi_perform) &&
                       detail::bind(handle, "curl_multi_poll", api.multi_poll) &&
                       detail::bind(handle, "curl_multi_wakeup", api.multi_wakeup) &&
                       detail::bind(handle, "curl_multi_info_read", api.multi_info_read) &&
                       detail::bind(handle, "curl_slist_append", api.slist_append) &&
                       detail::bind(handle, "curl_slist_free_all", api.slist_free_all) &&
                       detail::bind(handle, "curl_url", api.url) &&
                       detail::bind(handle, "curl_url_cleanup", api.url_cleanup) &&
                       detail::bind(handle, "curl_url_set", api.url_set) &&
                       detail::bind(handle, "curl_url_get", api.url_get) &&
                       detail::bind(handle, "curl_free", api.free);
    if (!bound) {
        return base::fail(detail::loader_error());
    }
    return detail::set_up_curl_api(api);
}

}  // namespace ventarol::http
