#include "app/navigation_policy.hpp"

#include <utility>

#include "platform/open_outside.hpp"

namespace ventarol::app {

namespace {

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

}  // namespace

NavigationPolicy::NavigationPolicy(LocalContent local_content, std::string site_host)
    : NavigationPolicy(std::move(local_content), std::move(site_host),
                       [](const std::string& url) { platform::open_outside(url); }) {}

NavigationPolicy::NavigationPolicy(LocalContent local_content, std::string site_host,
                                   OpenOutside open_outside)
    : local_content_(std::move(local_content)),
      site_host_(std::move(site_host)),
      open_outside_(std::move(open_outside)) {}

bool NavigationPolicy::decide(const base::Url& url) const {
    if (allows(url)) {
        return true;
    }
    hand_out(url);
    return false;
}

bool NavigationPolicy::allows(const base::Url& url) const {
    // 1. The packaged content, under its own scheme and host.
    // 2. Other schemes (mailto, data, file, ...) are the web engine's business.
    // 3. Web addresses stay on the site host, whatever the port.
    const auto host = url.host();
    return is_local_content(url) || !is_web_scheme(url.scheme()) || (host && *host == site_host_);
}

void NavigationPolicy::hand_out(const base::Url& url) const {
    // 3. Everything else goes to the default browser; a failure to start it is ignored.
    open_outside_(url.href());
}

bool NavigationPolicy::is_local_content(const base::Url& url) const {
    const auto host = url.host();
    return url.scheme() == local_content_.scheme && host && *host == local_content_.host;
}

}  // namespace ventarol::app
