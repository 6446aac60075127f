#pragma once

// The page-interface scripts compiled into the program, which every page gets: the shell's
// bridge, then the updater's page interface. Start-up hands them to the application context.

#include <string>
#include <vector>

namespace ventarol::shell {

std::vector<std::string> page_scripts();

}  // namespace ventarol::shell
