#include <windows.h>

#include <climits>
#include <string>

#include "base/ascii.hpp"
#include "base/url_host.hpp"
#include "base/utf8.hpp"

// Domain to ASCII on Windows, where the system's IDN conversion (IdnToAscii) stands in for
// libidn2. The system applies its own mapping tables, so for some international names the
// result differs from UTS #46 non-transitional processing; ASCII names, which include every
// host this program compares, are handled here exactly as elsewhere.

namespace ventarol::base {

namespace {

constexpr std::string_view kInvalidDomainName = "invalid international domain name";

std::wstring utf8_to_utf16(std::string_view utf8) {
    const int length = static_cast<int>(utf8.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
Result<std::string> domain_to_ascii(std::string_view domain) {
    // An ASCII domain only needs lower-casing: UTS #46 maps nothing else in it.
    if (is_ascii(domain))
        return to_ascii_lower(domain);
    if (!is_valid_utf8(domain) || domain.find('\0') != std::string_view::npos ||
        domain.size() > INT_MAX / 2) {
        return fail(kInvalidDomainName);
    }
    // 1. ToASCII by the system, without the STD3 host-name rules.
    const std::wstring wide = utf8_to_utf16(domain);
    const int input_length = static_cast<int>(wide.size());
    const int needed = ::IdnToAscii(0, wide.data(), input_length, nullptr, 0);
    std::wstring ascii(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
    const int written =
        needed > 0 ? ::IdnToAscii(0, wide.data(), input_length, ascii.data(), needed) : 0;
    // 2-3. A failure or an empty result is an invalid domain.
    if (written <= 0)
        return fail(kInvalidDomainName);
    ascii.resize(static_cast<std::size_t>(written));
    std::string result;
    for (const wchar_t c : ascii) {
        if (c >= 0x80)
            return fail(kInvalidDomainName);
        result += static_cast<char>(c);
    }
    // 4.
    return to_ascii_lower(result);
}

}  // namespace ventarol::base
