#pragma once

// libcurl as the client reaches it: one table of typed function pointers, filled once per
// process. On Linux the table is filled by loading libcurl.so.4 at the first request, so that a
// start of the program maps neither libcurl nor its TLS, Kerberos and LDAP libraries; on Windows
// it is filled from the statically linked library. Everything above the table is the same code
// on both systems.
//
// libcurl's two variadic functions are reached only through typed members: the option or
// information number is a template argument, checked at compile time against the kind of value
// libcurl reads for it, and the value is passed as exactly that type.

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "base/error.hpp"

namespace ventarol::http {

// The failure to load or set up libcurl, followed by ": " and what went wrong (the loader's own
// text when it could not load the library or find a function in it).
inline constexpr std::string_view kCurlLibraryError = "libcurl could not be loaded";

// The oldest libcurl the client works with: CURLOPT_PROTOCOLS_STR came with 7.85.0, and the
// global set-up is thread-safe since 7.84.0.
inline constexpr unsigned kLeastCurlVersion = 0x075500;

struct CurlApi {
    decltype(&::curl_version_info) version_info;
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;    // through the set_* members only
    decltype(&::curl_easy_getinfo) easy_getinfo;  // through the get_* members only
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;

    // Options whose value libcurl reads as a long.
    template <CURLoption kOption>
    CURLcode set_long(CURL* easy, long value) const {
        static_assert(kOption < CURLOPTTYPE_OBJECTPOINT);
        return easy_setopt(easy, kOption, value);
    }
    // Options whose value is a string (copied by libcurl) or a pointer it keeps.
    template <CURLoption kOption>
    CURLcode set_text(CURL* easy, const char* value) const {
        static_assert(kOption >= CURLOPTTYPE_OBJECTPOINT && kOption < CURLOPTTYPE_FUNCTIONPOINT);
        return easy_setopt(easy, kOption, value);
    }
    template <CURLoption kOption>
    CURLcode set_pointer(CURL* easy, void* value) const {
        static_assert(kOption >= CURLOPTTYPE_OBJECTPOINT && kOption < CURLOPTTYPE_FUNCTIONPOINT);
        return easy_setopt(easy, kOption, value);
    }
    template <CURLoption kOption>
    CURLcode set_list(CURL* easy, curl_slist* value) const {
        static_assert(kOption >= CURLOPTTYPE_SLISTPOINT && kOption < CURLOPTTYPE_FUNCTIONPOINT);
        return easy_setopt(easy, kOption, value);
    }
    // The header and body callbacks.
    template <CURLoption kOption>
    CURLcode set_callback(CURL* easy, curl_write_callback value) const {
        static_assert(kOption >= CURLOPTTYPE_FUNCTIONPOINT && kOption < CURLOPTTYPE_OFF_T);
        return easy_setopt(easy, kOption, value);
    }
    template <CURLoption kOption>
    CURLcode set_blob(CURL* easy, curl_blob* value) const {
        static_assert(kOption >= CURLOPTTYPE_BLOB);
        return easy_setopt(easy, kOption, value);
    }

    template <CURLINFO kInfo>
    long get_long(CURL* easy) const {
        static_assert((kInfo & CURLINFO_TYPEMASK) == CURLINFO_LONG);
        long value = 0;
        easy_getinfo(easy, kInfo, &value);
        return value;
    }
    // Null when libcurl has no such text.
    template <CURLINFO kInfo>
    const char* get_text(CURL* easy) const {
        static_assert((kInfo & CURLINFO_TYPEMASK) == CURLINFO_STRING);
        char* value = nullptr;
        easy_getinfo(easy, kInfo, &value);
        return value;
    }
};

// The process's table, loaded and set up (curl_global_init) by the first call; every later call
// returns the same table, or the same error. It is never unloaded.
base::Result<const CurlApi*> curl_api();

#ifndef _WIN32
// The table of the libcurl that the dynamic loader finds under `library`, checked and set up for
// the process. curl_api() calls it once with "libcurl.so.4".
base::Result<CurlApi> load_curl_api(const char* library);
#endif

namespace detail {

// The table of the library this system uses, set up (curl_library.cpp, windows/curl_library.cpp);
// curl_api() calls it once.
base::Result<CurlApi> system_curl_api();
// Checks the library's version and runs its global set-up.
base::Result<CurlApi> set_up_curl_api(CurlApi api);

// Owners of libcurl's objects; each frees through the table that made it.
struct EasyDeleter {
    const CurlApi* api;
    void operator()(CURL* easy) const noexcept { api->easy_cleanup(easy); }
};
struct MultiDeleter {
    const CurlApi* api;
    void operator()(CURLM* multi) const noexcept { api->multi_cleanup(multi); }
};
struct SlistDeleter {
    const CurlApi* api;
    void operator()(curl_slist* list) const noexcept { api->slist_free_all(list); }
};
struct UrlDeleter {
    const CurlApi* api;
    void operator()(CURLU* url) const noexcept { api->url_cleanup(url); }
};
struct CurlStringDeleter {
    const CurlApi* api;
    void operator()(char* text) const noexcept { api->free(text); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

}  // namespace detail

}  // namespace ventarol::http
