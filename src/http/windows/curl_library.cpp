// libcurl linked statically: the table is filled with the library's own functions, and the code
// above it is the one that runs on Linux.

#include "http/curl_api.hpp"

namespace ventarol::http::detail {

base::Result<CurlApi> system_curl_api() {
    return set_up_curl_api(CurlApi{
        .version_info = &::curl_version_info,
        .global_init = &::curl_global_init,
        .easy_init = &::curl_easy_init,
        .easy_cleanup = &::curl_easy_cleanup,
        .easy_reset = &::curl_easy_reset,
        .easy_setopt = &::curl_easy_setopt,
        .easy_getinfo = &::curl_easy_getinfo,
        .multi_init = &::curl_multi_init,
        .multi_cleanup = &::curl_multi_cleanup,
        .multi_add_handle = &::curl_multi_add_handle,
        .multi_remove_handle = &::curl_multi_remove_handle,
        .multi_perform = &::curl_multi_perform,
        .multi_poll = &::curl_multi_poll,
        .multi_wakeup = &::curl_multi_wakeup,
        .multi_info_read = &::curl_multi_info_read,
        .slist_append = &::curl_slist_append,
        .slist_free_all = &::curl_slist_free_all,
        .url = &::curl_url,
        .url_cleanup = &::curl_url_cleanup,
        .url_set = &::curl_url_set,
        .url_get = &::curl_url_get,
        .free = &::curl_free,
    });
}

}  // namespace ventarol::http::detail
