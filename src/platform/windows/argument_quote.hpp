#pragma once

#include <string>
#include <string_view>

namespace ventarol::platform {

// Quotes one argument for a Windows command line so that the usual splitter (the C runtime's,
// CommandLineToArgvW) gives it back unchanged: an argument that is not empty and has no space,
// TAB, line feed, vertical TAB or double quote passes as it is; any other is enclosed in double
// quotes, each double quote in it gets a backslash, the backslashes right before a double quote
// or before the closing quote are doubled.
std::string quote_windows_argument(std::string_view argument);

}  // namespace ventarol::platform
