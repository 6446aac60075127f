#include "http/failure.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "http/client.hpp"

namespace ventarol::http::detail {

namespace {

enum class Failure {
    builder,    // the request could not be set up
    redirect,   // a redirect was refused or there were too many
    decode,     // the body's content encoding could not be decoded
    transport,  // the connection failed: the request if before the response, else the body
};

// Codes that are not transport failures; every other code is one (connect, resolve, TLS, send,
// receive, time limit, truncated body...). A refused redirect shows up as an unsupported
// protocol: the request URL's own scheme is checked before the transfer starts.
constexpr std::array<std::pair<CURLcode, Failure>, 18> kFailures{{
    {CURLE_FAILED_INIT, Failure::builder},
    {CURLE_URL_MALFORMAT, Failure::builder},
    {CURLE_NOT_BUILT_IN, Failure::builder},
    {CURLE_BAD_FUNCTION_ARGUMENT, Failure::builder},
    {CURLE_UNKNOWN_OPTION, Failure::builder},
    {CURLE_SETOPT_OPTION_SYNTAX, Failure::builder},
    {CURLE_FUNCTION_NOT_FOUND, Failure::builder},
    {CURLE_SSL_ENGINE_NOTFOUND, Failure::builder},
    {CURLE_SSL_ENGINE_SETFAILED, Failure::builder},
    {CURLE_SSL_ENGINE_INITFAILED, Failure::builder},
    {CURLE_SSL_CERTPROBLEM, Failure::builder},
    {CURLE_SSL_CIPHER, Failure::builder},
    {CURLE_SSL_CACERT_BADFILE, Failure::builder},
    {CURLE_SSL_CRL_BADFILE, Failure::builder},
    {CURLE_INTERFACE_FAILED, Failure::builder},
    {CURLE_TOO_MANY_REDIRECTS, Failure::redirect},
    {CURLE_UNSUPPORTED_PROTOCOL, Failure::redirect},
    {CURLE_BAD_CONTENT_ENCODING, Failure::decode},
}};

Failure classify(CURLcode code) {
    const auto* found = std::find_if(kFailures.begin(), kFailures.end(),
                                     [code](const auto& entry) { return entry.first == code; });
    return found == kFailures.end() ? Failure::transport : found->second;
}

std::string_view message(Failure failure, bool headers_received) {
    switch (failure) {
        case Failure::builder:
            return kBuilderError;
        case Failure::redirect:
            return kRedirectError;
        case Failure::decode:
            return kDecodeError;
        case Failure::transport:
            break;
    }
    return headers_received ? kBodyError : kSendError;
}

}  // namespace

std::string with_url(std::string_view text, std::string_view url) {
    std::string out(text);
    out += " for url (";
    out += url;
    out += ')';
    return out;
}

std::string failure_text(CURLcode code, bool headers_received, std::string_view url) {
    return with_url(message(classify(code), headers_received), url);
}

}  // namespace ventarol::http::detail
