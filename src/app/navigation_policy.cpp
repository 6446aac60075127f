#include "app/navigation_policy.hpp"

#include <utility>

#include "platform/open_outside.hpp"

namespace ventarol::app {

namespace {

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

}  // namespace

NavigationPolicy::NavigationPolicy(std::string local_content_host, std::string site_host)
    : NavigationPolicy(std::move(local_content_host), std::move(site_host),
                       [](const std::string& url) { platform::open_outside(url); }) {}

NavigationPolicy::NavigationPolicy(std::string local_content_host, std::string site_host,
                                   OpenOutside open_outside)
    : local_content_host_(std::move(local_content_host)),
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
    // 1. Other schemes (mailto, data, file, ...) are the web engine's business.
    // 2. Stay on the two hosts of this program, whatever the port.
    return !is_web_scheme(url.scheme()) || is_allowed_host(url);
}

void NavigationPolicy::hand_out(const base::Url& url) const {
    // 3. Everything else goes to the default browser; a failure to start it is ignored.
    open_outside_(url.href());
}

bool NavigationPolicy::is_allowed_host(const base::Url& url) const {
    const auto host = url.host();
    return host && (*host == local_content_host_ || *host == site_host_);
}

}  // namespace ventarol::app
