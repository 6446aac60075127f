#include "base/url_pattern.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/url_host.hpp"

namespace ventarol::base {

namespace {

constexpr std::string_view kInvalidScheme = "invalid scheme";
constexpr std::string_view kUnsupportedHostPattern = "unsupported host pattern";
constexpr std::string_view kUnsupportedPathPattern = "unsupported path pattern";

// The one path pattern supported: any path.
constexpr std::string_view kAnyPath = "/*";

// https://url.spec.whatwg.org/#url-scheme-string, canonicalised to lower case.
std::optional<std::string> canonical_scheme(std::string_view scheme) {
    if (scheme.empty() || !is_ascii_alpha(scheme.front()))
        return std::nullopt;
    std::string out;
    for (const char c : scheme) {
        if (!is_url_scheme_code_point(c))
            return std::nullopt;
        out += to_ascii_lower(c);
    }
    return out;
}

// Characters that make a host a pattern rather than a literal name; only literal hosts are
// supported, so these are refused instead of being matched as text.
bool has_pattern_syntax(std::string_view host) {
    return std::ranges::any_of(host, [](char c) {
        return c == '*' || c == '(' || c == ')' || c == '{' || c == '}' || c == '+' || c == '?' ||
               c == ':' || c == '\\';
    });
}

}  // namespace

Result<UrlPattern> UrlPattern::create(std::string_view scheme, std::string_view host,
                                      std::string_view path_pattern) {
    auto canonical = canonical_scheme(scheme);
    if (!canonical)
        return fail(kInvalidScheme);
    if (host.empty())
        return fail(kEmptyHost);
    // IPv6 literals hold ':', which is pattern syntax outside brackets only.
    if (!host.starts_with('[') && has_pattern_syntax(host)) {
        return fail(kUnsupportedHostPattern);
    }
    // The host is compared in the form the URL parser gives it (lower case, Punycode).
    VENTAROL_TRY(parsed_host, parse_host(host, !is_special_scheme(*canonical)));
    if (path_pattern != kAnyPath)
        return fail(kUnsupportedPathPattern);

    UrlPattern pattern;
    pattern.scheme_ = std::move(*canonical);
    pattern.host_ = std::move(*parsed_host);
    return pattern;
}

bool UrlPattern::matches(const Url& url) const {
    // The port component is empty: only the scheme's default port (stored as none) matches.
    // Credentials, path, query and fragment are wildcards.
    return url.scheme() == scheme_ && url.host() == host_ && !url.port().has_value();
}

}  // namespace ventarol::base
