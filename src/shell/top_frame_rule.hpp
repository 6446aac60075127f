#pragma once

// What the top frame of the program's windows may show: the site's web pages (either web scheme,
// any port) and the packaged pages under the program's own scheme and host. The application
// builds the one value at start; the window's decisions (web_decision.hpp) and the web process
// extension (gtk/navigation_guard.hpp), which gets a copy as its initialisation data, both ask
// `allows`. Plain data with no dependency beyond the standard library, so that the extension,
// which links nothing of ours, reads the same definition.

#include <string>
#include <string_view>

namespace ventarol::shell {

struct TopFrameRule {
    std::string site_host;     // empty: no web page may be shown
    std::string local_scheme;  // empty: no packaged page may be shown
    std::string local_host;

    // Whether the top frame may show a document of `scheme` and `host`, both as a URL parser
    // gives them (lower case, the host without its port). Other schemes (data:, about:, file:,
    // blob:) are never allowed here; a blob: address is judged by the origin that made it.
    bool allows(std::string_view scheme, std::string_view host) const {
        if (scheme == "http" || scheme == "https") {
            return !site_host.empty() && host == site_host;
        }
        return !local_scheme.empty() && scheme == local_scheme && host == local_host;
    }

    friend bool operator==(const TopFrameRule&, const TopFrameRule&) = default;
};

}  // namespace ventarol::shell
