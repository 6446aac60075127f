#pragma once

// Keeps the windows on the packaged pages and the site host: the top-frame rule the shell and its
// web processes judge by, and what happens to a web address it refuses (the default browser).

#include <functional>
#include <string>

#include "shell/top_frame_rule.hpp"
#include "shell/window.hpp"

namespace ventarol::app {

// The site host's pages, either web scheme and any port, and the packaged pages under the
// program's own scheme and host, so that no web server on the local host
// (http://localhost:8080/, say) passes for them.
shell::TopFrameRule top_frame_rule(std::string site_host);

// Opens a whole serialised URL outside the program.
using OpenOutside = std::function<void(const std::string& url)>;

// Hands each refused web address to `open_outside` (platform::open_outside when empty), whole;
// a failure to start it is ignored.
shell::RefusedNavigation hand_out_refused(OpenOutside open_outside = {});

}  // namespace ventarol::app
