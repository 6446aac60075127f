#pragma once

// The proxy that the user's system settings name for a request, for HTTP clients that do not
// read those settings themselves.

#include <optional>
#include <string>
#include <string_view>

namespace ventarol::platform {

// The proxy for `url` (an absolute http or https URL with host `host`) as a proxy URL
// ("http://host:port"), or nullopt for a direct connection. On Windows: the user's Internet
// settings (a configuration script or automatic detection first, then the proxy server and its
// bypass list). On POSIX: always nullopt; the proxy environment variables are the system's
// settings there, and the HTTP client reads them itself.
std::optional<std::string> system_proxy_for(const std::string& url, std::string_view host);

// Windows' proxy list text: entries separated by ";" or white space, each "host:port" for
// every scheme or "scheme=host:port" for one. The entry for `scheme`, else the first one for
// every scheme, as "http://host:port"; nullopt when there is none.
std::optional<std::string> proxy_from_list(std::string_view list, std::string_view scheme);

// Windows' bypass list: entries separated by ";" or white space; "<local>" matches a host
// without a dot, other entries are patterns with "*" (any run of characters) and "?" (one),
// compared without regard to ASCII case.
bool bypasses(std::string_view bypass_list, std::string_view host);

}  // namespace ventarol::platform
