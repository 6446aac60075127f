// libcurl, loaded when the first request is made instead of when the program starts.
//
// Linked directly, libcurl and what it needs (OpenSSL, GnuTLS, Kerberos, LDAP, SSH...) are mapped
// and bound before main on every start: about 40 million instructions of symbol binding and 6 MiB
// of memory in a program whose runs mostly make no request at all. The functions below are the
// part of libcurl's interface that this program uses. The first call of any of them loads the
// library and sets it up for the process (curl_global_init, once); each then forwards to the
// library's own function. Should the library be missing, they fail as libcurl does when it
// cannot allocate.

#define CURL_DISABLE_TYPECHECK  // the variadic functions are defined here
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

// The loaded and set-up library, or null when it cannot be had.
void* library() {
    static void* const handle = [] {
        void* loaded = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            return loaded;
        }
        auto* init = reinterpret_cast<CURLcode (*)(long)>(::dlsym(loaded, "curl_global_init"));
        if (init == nullptr || init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            return static_cast<void*>(nullptr);  // a half-done set-up is not unloaded
        }
        return loaded;
    }();
    return handle;
}

// The library's definition of `name`, whose type is `Function`; null without the library.
template <typename Function>
Function* resolve(const char* name) {
    void* handle = library();
    return handle != nullptr ? reinterpret_cast<Function*>(::dlsym(handle, name)) : nullptr;
}

}  // namespace

// The library's own `name`, looked up once.
#define VENTAROL_CURL(name)                                             \
    ([] {                                                               \
        static auto* const function = resolve<decltype(::name)>(#name); \
        return function;                                                \
    }())

extern "C" {

CURLcode curl_global_init(long /*flags*/) {
    // The library is set up as it loads, with the flags this program always uses.
    return library() != nullptr ? CURLE_OK : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    auto* real = VENTAROL_CURL(curl_easy_init);
    return real != nullptr ? real() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
    if (auto* real = VENTAROL_CURL(curl_easy_cleanup)) {
        real(easy);
    }
}

// The one argument's type follows from the option's number, as libcurl itself reads it: longs,
// then object and function pointers, then curl_off_t, then blobs (pointers).
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    auto* real = VENTAROL_CURL(curl_easy_setopt);
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = real(easy, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = real(easy, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = real(easy, option, va_arg(arguments, curl_off_t));
    } else {
        code = real(easy, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return code;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
    auto* real = VENTAROL_CURL(curl_easy_getinfo);
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = real(easy, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

CURLcode curl_easy_pause(CURL* easy, int bitmask) {
    auto* real = VENTAROL_CURL(curl_easy_pause);
    return real != nullptr ? real(easy, bitmask) : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init() {
    auto* real = VENTAROL_CURL(curl_multi_init);
    return real != nullptr ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    auto* real = VENTAROL_CURL(curl_multi_cleanup);
    return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    auto* real = VENTAROL_CURL(curl_multi_add_handle);
    return real != nullptr ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    auto* real = VENTAROL_CURL(curl_multi_remove_handle);
    return real != nullptr ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    auto* real = VENTAROL_CURL(curl_multi_perform);
    return real != nullptr ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extra_count,
                          int timeout_ms, int* ready) {
    auto* real = VENTAROL_CURL(curl_multi_poll);
    return real != nullptr ? real(multi, extra, extra_count, timeout_ms, ready)
                           : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    auto* real = VENTAROL_CURL(curl_multi_wakeup);
    return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    auto* real = VENTAROL_CURL(curl_multi_info_read);
    return real != nullptr ? real(multi, left) : nullptr;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    auto* real = VENTAROL_CURL(curl_slist_append);
    return real != nullptr ? real(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (auto* real = VENTAROL_CURL(curl_slist_free_all)) {
        real(list);
    }
}

CURLU* curl_url() {
    auto* real = VENTAROL_CURL(curl_url);
    return real != nullptr ? real() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    if (auto* real = VENTAROL_CURL(curl_url_cleanup)) {
        real(url);
    }
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    auto* real = VENTAROL_CURL(curl_url_set);
    return real != nullptr ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
    auto* real = VENTAROL_CURL(curl_url_get);
    return real != nullptr ? real(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* pointer) {
    if (auto* real = VENTAROL_CURL(curl_free)) {
        real(pointer);
    }
}

}  // extern "C"
