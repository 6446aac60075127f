#include "http/client.hpp"

#include <array>
#include <utility>

#include "http/curl_api.hpp"
#include "http/failure.hpp"
#include "http/io_loop.hpp"
#include "http/loop_core.hpp"
#include "http/transfer.hpp"
#include "platform/system_proxy.hpp"
#include "platform/system_roots.hpp"

namespace ventarol::http {

namespace {

constexpr long kMaxRedirects = 10;
constexpr std::array<std::string_view, 6> kProxySchemes{"http",    "https",  "socks4",
                                                        "socks4a", "socks5", "socks5h"};

// A proxy is usable when it parses as a URL (http assumed without a scheme) with a host and a
// proxy scheme libcurl speaks.
bool is_usable_proxy(const CurlApi& api, const std::string& proxy) {
    detail::UrlHandle parsed(api.url(), {&api});
    if (!parsed || api.url_set(parsed.get(), CURLUPART_URL, proxy.c_str(),
                               CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return false;
    }
    char* scheme = nullptr;
    char* host = nullptr;
    const bool has_scheme = api.url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    const detail::CurlString scheme_text(scheme, {&api});
    const bool has_host = api.url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const detail::CurlString host_text(host, {&api});
    if (!has_scheme || !has_host || std::string_view(host).empty()) {
        return false;
    }
    for (const auto known : kProxySchemes) {
        if (known == scheme) {
            return true;
        }
    }
    return false;
}

std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* transfer) {
    return static_cast<detail::Transfer*>(transfer)->on_header_line(data, size * count);
}

std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* transfer) {
    return static_cast<detail::Transfer*>(transfer)->on_body(data, size * count);
}

// "Name: value"; libcurl sends a header with an empty value only when written "Name;".
detail::Slist header_list(const CurlApi& api, const Headers& headers, bool& ok) {
    detail::Slist list(nullptr, {&api});
    for (const auto& [name, value] : headers) {
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* longer = api.slist_append(list.get(), line.c_str());
        if (longer == nullptr) {
            ok = false;
            return list;
        }
        list.release();
        list.reset(longer);
    }
    return list;
}

// Where the system keeps its trusted roots in a store of its own (Windows), libcurl is given
// them, so that it checks chain, revocation and host name itself rather than leaving the checks
// to the TLS layer's automatic validation, which not every implementation of it makes.
bool use_system_roots(const CurlApi& api, CURL* easy) {
    const std::optional<std::string> roots = platform::system_root_certificates();
    if (!roots) {
        return true;
    }
    curl_blob blob{const_cast<char*>(roots->data()), roots->size(), CURL_BLOB_COPY};
    return api.set_blob<CURLOPT_CAINFO_BLOB>(easy, &blob) == CURLE_OK;
}

// `system_proxy`: the proxy that the system's own settings name for the request, if any.
bool configure(const CurlApi& api, CURL* easy, const Options& options, const std::string& url,
               const std::optional<std::string>& system_proxy, curl_slist* headers,
               detail::Transfer* transfer) {
    const bool https = url.starts_with("https:");
    bool ok = api.set_text<CURLOPT_URL>(easy, url.c_str()) == CURLE_OK &&
              api.set_long<CURLOPT_HTTPGET>(easy, 1L) == CURLE_OK &&
              api.set_long<CURLOPT_NOSIGNAL>(easy, 1L) == CURLE_OK &&
              api.set_text<CURLOPT_PROTOCOLS_STR>(easy, "http,https") == CURLE_OK &&
              api.set_long<CURLOPT_FOLLOWLOCATION>(easy, 1L) == CURLE_OK &&
              api.set_long<CURLOPT_MAXREDIRS>(easy, kMaxRedirects) == CURLE_OK &&
              // Never leave https for another scheme on a redirect.
              api.set_text<CURLOPT_REDIR_PROTOCOLS_STR>(easy, https ? "https" : "http,https") ==
                  CURLE_OK &&
              api.set_long<CURLOPT_SSL_VERIFYPEER>(easy, 1L) == CURLE_OK &&
              api.set_long<CURLOPT_SSL_VERIFYHOST>(easy, 2L) == CURLE_OK &&
              // Windows' TLS checks revocation as Windows' own clients do: a revoked certificate
              // fails, a status that cannot be learned (no distribution point, offline) does
              // not. Other TLS libraries ignore the option.
              api.set_long<CURLOPT_SSL_OPTIONS>(easy, CURLSSLOPT_REVOKE_BEST_EFFORT) == CURLE_OK &&
              // Offer and decode every content encoding libcurl supports.
              api.set_text<CURLOPT_ACCEPT_ENCODING>(easy, "") == CURLE_OK &&
              api.set_long<CURLOPT_SUPPRESS_CONNECT_HEADERS>(easy, 1L) == CURLE_OK &&
              api.set_list<CURLOPT_HTTPHEADER>(easy, headers) == CURLE_OK &&
              api.set_callback<CURLOPT_HEADERFUNCTION>(easy, receive_header) == CURLE_OK &&
              api.set_pointer<CURLOPT_HEADERDATA>(easy, transfer) == CURLE_OK &&
              api.set_callback<CURLOPT_WRITEFUNCTION>(easy, receive_body) == CURLE_OK &&
              api.set_pointer<CURLOPT_WRITEDATA>(easy, transfer) == CURLE_OK;
    if (ok && !options.user_agent.empty()) {
        ok = api.set_text<CURLOPT_USERAGENT>(easy, options.user_agent.c_str()) == CURLE_OK;
    }
    if (ok && options.timeout) {
        ok = api.set_long<CURLOPT_TIMEOUT_MS>(easy, static_cast<long>(options.timeout->count())) ==
             CURLE_OK;
    }
    if (ok && options.proxy) {
        ok = api.set_text<CURLOPT_PROXY>(easy, options.proxy->c_str()) == CURLE_OK;
    } else if (ok && system_proxy && is_usable_proxy(api, *system_proxy)) {
        ok = api.set_text<CURLOPT_PROXY>(easy, system_proxy->c_str()) == CURLE_OK;
    }
    if (ok && options.ca_file) {
        ok = api.set_text<CURLOPT_CAINFO>(easy, options.ca_file->c_str()) == CURLE_OK;
    } else if (ok) {
        ok = use_system_roots(api, easy);
    }
    return ok;
}

base::Result<std::shared_ptr<detail::Transfer>> make_transfer(
    const std::shared_ptr<detail::LoopCore>& core, const Options& options, const base::Url& request,
    const Headers& headers) {
    const std::string url = request.href();
    const auto builder_error = [&url] { return base::fail(detail::with_url(kBuilderError, url)); };
    if (!url.starts_with("https:") && !url.starts_with("http:")) {
        return builder_error();
    }
    VENTAROL_TRY(loaded, curl_api());
    const CurlApi& api = **loaded;
    bool ok = true;
    detail::Slist list = header_list(api, headers, ok);
    detail::EasyHandle easy = core->easy_handle(api);
    if (!ok || !easy) {
        return builder_error();
    }
    curl_slist* list_view = list.get();
    auto transfer =
        std::make_shared<detail::Transfer>(core, api, url, std::move(easy), std::move(list));
    // Without a proxy of its own the client follows the system's settings where libcurl does not
    // read them itself (Windows' Internet settings); on POSIX libcurl reads the environment.
    const std::optional<std::string> system_proxy =
        options.proxy ? std::nullopt : platform::system_proxy_for(url, request.host().value_or(""));
    if (!configure(api, transfer->easy(), options, url, system_proxy, list_view, transfer.get())) {
        return builder_error();
    }
    return transfer;
}

base::async::Task<base::Result<Response>> send_get(std::shared_ptr<detail::LoopCore> core,
                                                   std::shared_ptr<const Options> options,
                                                   base::Url url, Headers headers) {
    VENTAROL_CO_TRY(transfer, make_transfer(core, *options, url, headers));
    VENTAROL_CO_TRY(head, co_await (*transfer)->start());
    // Without a redirect the answering URL is the one asked for, already parsed.
    if (!head->redirected_url.empty()) {
        if (auto final_url = base::Url::parse(head->redirected_url)) {
            url = std::move(*final_url);
        }
    }
    co_return Response(head->status, std::move(url), std::move(head->header_lines),
                       std::move(*transfer));
}

}  // namespace

base::Result<Client> Client::make(LoopHandle loop, Options options) {
    if (options.proxy) {
        VENTAROL_TRY(api, curl_api());
        if (!is_usable_proxy(**api, *options.proxy)) {
            return base::fail(kBuilderError);
        }
    }
    return Client(loop.core(), std::move(options));
}

Client::Client(std::shared_ptr<detail::LoopCore> core, Options options)
    : core_(std::move(core)), options_(std::make_shared<const Options>(std::move(options))) {}

// The coroutine gets its own copies, so the task may outlive this client and `url`.
base::async::Task<base::Result<Response>> Client::get(const base::Url& url, Headers headers) const {
    return send_get(core_, options_, url, std::move(headers));
}

}  // namespace ventarol::http
