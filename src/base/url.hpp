#pragma once

// URL parsing and serialisation after the WHATWG URL Standard
// (https://url.spec.whatwg.org/): the basic URL parser's state machine, host parsing
// (domains through IDNA/UTS #46, IPv4, IPv6, opaque hosts) and the URL serializer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.hpp"
#include "base/error.hpp"

namespace ventarol::base {

class Url {
  public:
    // Parses `input` against an optional base URL. The error's text is a short message
    // that names what was wrong ("invalid port number", "empty host", ...).
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);

    // The URL serializer's output (href).
    const std::string& href() const { return href_; }

    std::string_view scheme() const;    // lower case, without ':'
    std::string_view username() const;  // percent-encoded as stored
    std::string_view password() const;
    // The serialised host (domains in ASCII, IPv6 in brackets); nullopt for a null host.
    std::optional<std::string_view> host() const;
    std::optional<std::uint16_t> port() const;         // nullopt when absent or the default
    std::string_view path() const;                     // serialised path (pathname)
    std::optional<std::string_view> query() const;     // without '?'
    std::optional<std::string_view> fragment() const;  // without '#'

    bool has_opaque_path() const { return opaque_path_; }
    bool is_special() const;

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  private:
    // The serialisation plus the offsets of its components; filled by the parser.
    std::string href_;
    std::uint32_t scheme_end_ = 0;      // index of ':'
    std::uint32_t username_start_ = 0;  // first byte of username
    std::uint32_t username_end_ = 0;
    std::uint32_t password_start_ = 0;
    std::uint32_t password_end_ = 0;
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;
    bool has_host_ = false;
    std::optional<std::uint16_t> port_;
    std::uint32_t path_start_ = 0;
    std::uint32_t path_end_ = 0;
    std::optional<std::uint32_t> query_start_;     // index after '?'
    std::optional<std::uint32_t> fragment_start_;  // index after '#'
    bool opaque_path_ = false;

    friend class UrlParser;
};

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// A code point that may follow the first letter of a scheme
// (https://url.spec.whatwg.org/#url-scheme-string).
constexpr bool is_url_scheme_code_point(int c) {
    return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace ventarol::base
