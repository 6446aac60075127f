#include "app/navigation_policy.hpp"

#include <utility>

#include "platform/open_outside.hpp"
#include "shell/local_content.hpp"

namespace ventarol::app {

shell::TopFrameRule top_frame_rule(std::string site_host) {
    return shell::TopFrameRule{
        .site_host = std::move(site_host),
        .local_scheme = std::string{shell::kLocalScheme},
        .local_host = std::string{shell::kLocalHost},
    };
}

shell::RefusedNavigation hand_out_refused(OpenOutside open_outside) {
    if (!open_outside) {
        open_outside = [](const std::string& url) { platform::open_outside(url); };
    }
    return [open_outside = std::move(open_outside)](const base::Url& url) {
        open_outside(url.href());
    };
}

}  // namespace ventarol::app
