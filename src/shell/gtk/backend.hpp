#pragma once

// The shell on GTK 3 and WebKitGTK.

#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/top_frame_rule.hpp"

namespace ventarol::shell::gtk {

// The backend that makes applications on this desktop; `arguments` are the process's
// command-line arguments (program path first), kept for the restart. `rule` is what the top frame
// of every window may show: the windows judge their navigations by it, and the web processes stop
// the top frame's requests it refuses on their own (navigation_guard.hpp).
Backend backend(std::vector<std::string> arguments, TopFrameRule rule);

}  // namespace ventarol::shell::gtk
