#pragma once

// The shell on GTK 3 and WebKitGTK.

#include <string>
#include <vector>

#include "shell/application.hpp"

namespace ventarol::shell::gtk {

// The backend that makes applications on this desktop; `arguments` are the process's
// command-line arguments (program path first), kept for the restart. `site_host` is the one host
// whose web pages the top frame of a window may request: the web processes stop the top frame's
// requests for any other web host on their own (navigation_guard.hpp).
Backend backend(std::vector<std::string> arguments, std::string site_host);

}  // namespace ventarol::shell::gtk
