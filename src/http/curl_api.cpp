#include "http/curl_api.hpp"

#include <string>

namespace ventarol::http {

namespace detail {

base::Result<CurlApi> set_up_curl_api(CurlApi api) {
    const curl_version_info_data* version = api.version_info(CURLVERSION_NOW);
    if (version == nullptr || version->version_num < kLeastCurlVersion) {
        return base::fail(std::string(kCurlLibraryError) + ": version " +
                          (version != nullptr ? version->version : "unknown") +
                          " is older than 7.85.0");
    }
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return base::fail(std::string(kCurlLibraryError) + ": curl_global_init failed");
    }
    return api;
}

}  // namespace detail

// libcurl's global set-up belongs to the whole process and is never undone (undoing it while a
// loop runs would pull the library from under that loop), so the table is the one piece of
// process-wide state here: a function-local constant, made by the first call on any thread.
base::Result<const CurlApi*> curl_api() {
    static const base::Result<CurlApi> api = detail::system_curl_api();
    if (!api) {
        return std::unexpected(api.error());
    }
    return &*api;
}

}  // namespace ventarol::http
