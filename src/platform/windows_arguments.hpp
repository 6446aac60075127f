#pragma once

// Splitting of a Windows parameter text into arguments, by the rules the Windows shell's own
// splitter applies to everything after the program name.

#include <string>
#include <string_view>
#include <vector>

namespace ventarol::platform {

std::vector<std::string> split_windows_arguments(std::string_view text);

// Writes one argument so that the splitter gives it back: each double quote gets a backslash,
// and the backslashes right before a double quote, or before the closing quote when `enclose`
// puts the argument in double quotes, are doubled.
std::string escape_windows_argument(std::string_view argument, bool enclose);

// Quotes one argument for a Windows command line so that the usual splitter (the C runtime's,
// CommandLineToArgvW) gives it back unchanged: an argument that is not empty and has no space,
// TAB, line feed, vertical TAB or double quote passes as it is; any other is enclosed.
std::string quote_windows_argument(std::string_view argument);

}  // namespace ventarol::platform
