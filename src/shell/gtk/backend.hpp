#pragma once

// The shell on GTK 3 and WebKitGTK.

#include <string>
#include <vector>

#include "shell/application.hpp"

namespace ventarol::shell::gtk {

// The backend that makes applications on this desktop; `arguments` are the process's
// command-line arguments (program path first), kept for the restart.
Backend backend(std::vector<std::string> arguments);

}  // namespace ventarol::shell::gtk
