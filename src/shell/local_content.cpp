/*
 * Builds the addresses of packaged pages and recognises such pages by scheme and host, or by a
 * special host name under any scheme.
 */
#include "shell/local_content.hpp"

namespace ventarol::shell {

namespace {
constexpr std::string_view kLocalhostSuffix = ".localhost";
}

std::string local_url(std::string_view page) {
    while (page.starts_with('/')) {
        page.remove_prefix(1);
    }
    std::string url{kLocalScheme};
    url += "://";
    url += kLocalHost;
    url += '/';
    url += page;
    return url;
}

bool is_local_page(const base::Url& page) {
    const auto host = page.host();
    if (!host) {
        return false;
    }
    if (page.scheme() == kLocalScheme && *host == kLocalHost) {
        return true;
    }
    // The exact length leaves no room between the two parts: "ventarol.localhost" passes,
    // "ventarol.x.localhost" does not.
    return host->size() == kLocalScheme.size() + kLocalhostSuffix.size() &&
           host->starts_with(kLocalScheme) && host->ends_with(kLocalhostSuffix);
}

}  // namespace ventarol::shell
